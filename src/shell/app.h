#pragma once

#include "config/app_context.h"
#include "shell/builder.h"
#include "shell/core/command_router.h"
#include "shell/core/fs_scope.h"
#include "shell/core/listener_table.h"
#include "shell/module.h"

#include <glib.h>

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
  App(config::AppContext context, ShellOptions options, std::vector<RegisteredModule> modules, StartupHook hook,
      std::unique_ptr<CommandHandler> handler);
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
  // Runs a command of a module as if the window's own page had called it; used for what the
  // shell itself decides to do on the page's behalf.
  void callModule(Window& from, std::string_view module, std::string_view command, const Json& args,
                  const ReplyPtr& reply);
  // Raises an event in every page that listens for it; answers whether any did.
  bool emit(const std::string& event, const Json& payload);
  bool emitTo(std::string_view windowLabel, const std::string& event, const Json& payload);
  // A page callback of the window listens for `event` from now on; the modules are told.
  void listen(std::string_view windowLabel, const std::string& event, std::int64_t callbackId);

  // Start scripts of the shell and its modules, in registration order.
  std::vector<std::string> startScripts(std::string_view windowLabel) const;

  // The window's close is being asked or carried out: quitting begins with the last open one's.
  void windowClosing(Window& window);
  void windowClosed(Window& window);

  // Page callbacks that listen for an event, per window; a new page starts with none.
  ListenerTable& listeners() { return listeners_; }

 private:
  void createWindows();
  HandledCommands handledCommands() const;
  void beginQuit();
  // SIGTERM, SIGHUP and SIGINT ask every window to close, as the window manager's close does.
  void watchQuitSignals();
  static gboolean onQuitSignal(gpointer self);

  config::AppContext context_;
  ShellOptions options_;
  std::vector<RegisteredModule> builtins_;  // window, event, app
  std::vector<RegisteredModule> modules_;
  StartupHook hook_;
  std::unique_ptr<CommandHandler> handler_;
  FsScope fsScope_;
  // Known only to our own start script, which puts it in every bridge message.
  std::string runKey_;
  CommandRouter router_;
  std::vector<std::unique_ptr<Window>> windows_;
  ListenerTable listeners_;
  bool quitting_ = false;
  std::vector<guint> signalSources_;
};

}  // namespace tovren::shell
