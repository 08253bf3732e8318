#include "lib/deep_link_hook.h"

#include "shell/modules/deep_link_module.h"

namespace tovren::lib {

std::optional<std::string> register_deep_link_schemes(shell::App& app) {
  auto* deepLink = dynamic_cast<shell::modules::DeepLinkModule*>(app.module("deep-link"));
  if (!deepLink || deepLink->schemes().empty()) return std::nullopt;
  // A failure is dropped: the program runs on, only its links do not start it.
  (void)deepLink->registerSchemes(app);
  return std::nullopt;
}

}  // namespace tovren::lib
