#pragma once

#include "shell/gobject_ptr.h"
#include "shell/module.h"

#include <webkit2/webkit2.h>

namespace tovren::shell {

// Answers a page's bridge call through WebKit's script-message reply.
class ScriptReply final : public Reply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  void resolve(const Json& value) override;
  void reject(const std::string& message) override;

 private:
  GOwned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

// Dumps JSON for the page; invalid UTF-8 becomes replacement characters.
std::string dumpJson(const Json& value);

}  // namespace tovren::shell
