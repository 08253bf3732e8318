#pragma once

#include "config/app_context.h"
#include "shell/core/fs_scope.h"
#include "shell/module.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovren::shell {

// The system's own command handler.
class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  // Answers false for a command it does not know. File access stays within `scope`, the fs
  // module's own.
  virtual bool handle(std::string_view name, const Json& args, const ReplyPtr& reply, const FsScope& scope) = 0;
  // Runs on the main thread once the event loop has ended, right before the process exits.
  virtual void beforeExit() {}
};
// Runs once when the event loop is ready and the windows exist; an error text ends start-up.
using StartupHook = std::function<std::optional<std::string>(App&)>;

struct RegisteredModule {
  std::string name;
  std::string startScript;  // injected at document start of every page, may be empty
  std::unique_ptr<Module> module;
};

struct ShellOptions {
  std::vector<std::string> arguments;  // the process's arguments, program path first
  std::string workingDirectory;
  bool automation = false;             // "--automation": allow WebKitWebDriver to drive the window
};

class Builder {
 public:
  // The shell's defaults, taken from the process.
  static Builder defaults(int argc, char** argv);

  Builder& module(std::string name, std::string startScript, std::unique_ptr<Module> module);
  Builder& setupHook(StartupHook hook);
  Builder& commandHandler(std::unique_ptr<CommandHandler> handler);

  // Sets the modules up; answers the application or the error text.
  std::variant<std::unique_ptr<App>, std::string> build(config::AppContext context);

 private:
  ShellOptions options_;
  std::vector<RegisteredModule> modules_;
  StartupHook hook_;
  std::unique_ptr<CommandHandler> handler_;
};

}  // namespace tovren::shell
