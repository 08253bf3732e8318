#include "shell/builder.h"

#include "shell/app.h"
#include "shell/core/deep_link_rule.h"
#include "shell/gobject_ptr.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace tovren::shell {

Builder Builder::defaults(int argc, char** argv) {
  Builder builder;
  builder.options_.arguments.assign(argv, argv + argc);
  const GCharPtr cwd(g_get_current_dir());
  builder.options_.workingDirectory = cwd.get();
  builder.options_.automation =
      std::find(builder.options_.arguments.begin() + std::min(argc, 1), builder.options_.arguments.end(),
                kAutomationFlag) != builder.options_.arguments.end();
  return builder;
}

Builder& Builder::module(std::string name, std::string startScript, std::unique_ptr<Module> module) {
  modules_.push_back({std::move(name), std::move(startScript), std::move(module)});
  return *this;
}

Builder& Builder::setupHook(StartupHook hook) {
  hook_ = std::move(hook);
  return *this;
}

Builder& Builder::commandHandler(std::unique_ptr<CommandHandler> handler) {
  handler_ = std::move(handler);
  return *this;
}

std::variant<std::unique_ptr<App>, std::string> Builder::build(config::AppContext context) {
  g_set_prgname(context.config.identity.identifier.c_str());
  g_set_application_name(context.config.identity.productName.c_str());
#ifdef TOVREN_TEST_HOOKS
  // Tests make the set-up throw, as a module's could.
  if (const char* failure = g_getenv("TOVREN_TEST_STARTUP_FAILURE"); failure && std::string_view(failure) == "build")
    throw std::runtime_error("test hook: building the application failed");
#endif
  // The modules are set up before the display is opened: a later launch hands its link over and
  // ends there, and needs no display to do so.
  auto app = std::make_unique<App>(std::move(context), std::move(options_), std::move(modules_), std::move(hook_),
                                   std::move(handler_));
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::string("cannot open display: ") + (display ? display : "");
  }
  return app;
}

}  // namespace tovren::shell
