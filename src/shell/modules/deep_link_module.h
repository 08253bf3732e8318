#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/module.h"

namespace tovren::shell::modules {

// Custom URL-scheme links: the links the program was started with or handed
// later. Reached through App::module("deep-link").
class DeepLinkModule final : public Module {
 public:
  // Reads the desktop schemes from the module settings under "deep-link".
  void setup(App& app) override;
  std::vector<std::string> commands() const override { return {"get_current"}; }
  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override;

  // The configured desktop link schemes, in lower case.
  const std::vector<std::string>& schemes() const { return schemes_; }

  // Makes `urls` the current links and raises "deep-link://new-url" with them in every page.
  void setCurrent(App& app, std::vector<std::string> urls);

 private:
  std::vector<std::string> schemes_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace tovren::shell::modules
