/*
 * Answers four fixed commands from the application's package and identity settings, resolving each
 * reply at once.
 */
#include "shell/app.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

class AppModule final : public Module {
 public:
  std::vector<std::string> commands() const override {
    return {"name", "version", "identifier", "supports_multiple_windows"};
  }

  bool handle(std::string_view command, const Json&, const ReplyPtr& reply, CallContext& context) override {
    const auto& package = context.app.context().package;
    const auto& identity = context.app.context().config.identity;
    if (command == "name") {
      reply->resolve(package.name);
    } else if (command == "version") {
      reply->resolve(package.version.text());
    } else if (command == "identifier") {
      reply->resolve(identity.identifier);
    } else if (command == "supports_multiple_windows") {
      // Always answers false: this shell reports no support for several windows.
      reply->resolve(false);
    } else {
      // Unknown names return false without touching the reply, so the caller can treat the command
      // as unhandled.
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Module> app() { return std::make_unique<AppModule>(); }

}  // namespace tovren::shell::modules
