#include "shell/script_reply.h"

namespace tovren::shell {

std::string dumpJson(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(GObjectPtr<JSCContext>::retain(context)) {}

ScriptReply::~ScriptReply() {
  // A call nobody answered must not leave the page waiting for ever.
  if (!answered_) webkit_script_message_reply_return_error_message(reply_.get(), "the command gave no answer");
}

void ScriptReply::resolve(const Json& value) {
  if (answered_) return;
  answered_ = true;
  // As text, which the start script parses: the page then sees the record exactly as written.
  const std::string text = dumpJson(value);
  GObjectPtr<JSCValue> result = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply_.get(), result.get());
}

void ScriptReply::reject(const std::string& message) {
  if (answered_) return;
  answered_ = true;
  webkit_script_message_reply_return_error_message(reply_.get(), message.c_str());
}

}  // namespace tovren::shell
