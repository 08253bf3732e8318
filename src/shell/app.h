#pragma once

#include "config/app_context.h"
#include "shell/builder.h"
#include "shell/core/fs_scope.h"
#include "shell/module.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tovren::shell {

class Window;

// The running application: context, modules, windows. Lives on the main thread.
class App {
 public:
  App(config::AppContext context, ShellOptions options, std::vector<RegisteredModule> modules,
      StartupHook hook, CommandHandler handler);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Creates the configured windows when the loop is ready, runs the start-up hook, then serves
  // until the last window closes. Ends the process.
  [[noreturn]] void run();

  const config::AppContext& context() const { return context_; }
  const ShellOptions& options() const { return options_; }
  FsScope& fsScope() { return fsScope_; }
  Window* window(std::string_view label);
  Module* module(std::string_view name);

  // A message posted by a page through the bridge.
  void dispatch(Window& from, const Json& message, const ReplyPtr& reply);
  // Raises an event in every page that listens for it.
  void emit(const std::string& event, const Json& payload);
  void emitTo(std::string_view windowLabel, const std::string& event, const Json& payload);

  // Start scripts of the shell and its modules, in registration order.
  std::vector<std::string> startScripts(std::string_view windowLabel) const;

  void windowClosed(Window& window);

  // Page callbacks that listen for an event, per window; a new page starts with none.
  void addListener(std::string_view windowLabel, const std::string& event, std::int64_t callbackId);
  void removeListener(std::string_view windowLabel, const std::string& event, std::int64_t callbackId);
  void clearListeners(std::string_view windowLabel);

 private:
  void createWindows();

  config::AppContext context_;
  ShellOptions options_;
  std::vector<RegisteredModule> builtins_;  // window, event, app
  std::vector<RegisteredModule> modules_;
  StartupHook hook_;
  CommandHandler handler_;
  FsScope fsScope_;
  std::vector<std::unique_ptr<Window>> windows_;
  // window label -> event -> callback ids
  std::map<std::string, std::map<std::string, std::set<std::int64_t>>, std::less<>> listeners_;
};

}  // namespace tovren::shell
