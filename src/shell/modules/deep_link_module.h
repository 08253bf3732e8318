#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/module.h"

namespace tovren::shell::modules {

// Custom URL-scheme links: the link the program was started with or handed last, and the
// schemes' registration for the current user. Reached through App::module("deep-link").
class DeepLinkModule final : public Module {
 public:
  // Reads the desktop schemes from the module settings under "deep-link", then takes the link
  // of the process's own arguments.
  void setup(App& app) override;
  std::vector<std::string> commands() const override { return {"get_current"}; }
  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override;

  // The configured desktop link schemes, in lower case.
  const std::vector<std::string>& schemes() const { return schemes_; }

  // When `arguments` (program path first) carry one link of the schemes, it becomes the current
  // link and "deep-link://new-url" is raised with it in every page. While no page listens yet,
  // the link is kept for the first that starts to, unless get_current answers it first.
  void handleArguments(App& app, const std::vector<std::string>& arguments);
  void listening(App& app, std::string_view windowLabel, std::string_view event) override;

  // Makes the running program the current user's handler of the schemes; answers what failed.
  std::optional<std::string> registerSchemes(App& app) const;

 private:
  std::vector<std::string> schemes_;
  std::optional<std::string> current_;
  std::vector<std::string> held_;  // handed over while no page listened, oldest first
};

}  // namespace tovren::shell::modules
