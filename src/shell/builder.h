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

// The system's own command handler: answers false for a command it does not know.
// File access stays within `scope`, the fs module's own.
using CommandHandler =
    std::function<bool(std::string_view name, const Json& args, const ReplyPtr& reply, const FsScope& scope)>;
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
  Builder& commandHandler(CommandHandler handler);

  // Sets the modules up; answers the application or the error text.
  std::variant<std::unique_ptr<App>, std::string> build(config::AppContext context);

 private:
  ShellOptions options_;
  std::vector<RegisteredModule> modules_;
  StartupHook hook_;
  CommandHandler handler_;
};

}  // namespace tovren::shell
