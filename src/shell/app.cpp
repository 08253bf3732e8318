/*
 * Implements the running application: it owns the context, the built-in and registered modules,
 * the windows and the event listeners, and is used from the GTK main thread. A page reaches it
 * through dispatch, which checks the run key, routes the command, and hands it to a module or to
 * the command handler; every outcome, an exception included, answers through the reply. Events go
 * back to pages as callback script evaluated in each listening window. run schedules window
 * creation and the start-up hook on the loop and watches the quit signals. After the loop it lets
 * the modules and the handler finish, then exits the process.
 */
#include "shell/app.h"

#include "config/access_grants.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/modules.h"
#include "shell/scheme.h"
#include "shell/script_reply.h"
#include "shell/start_scripts.h"
#include "shell/window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace tovren::shell {

namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again: "ab" to "xab" in "ab" gives "xab" once.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

constexpr std::array kQuitSignals{SIGTERM, SIGHUP, SIGINT};

// A signal ignored at start (nohup's SIGHUP, say) stays ignored.
bool ignoredAtStart(int signal) {
  // A null new action only reads the current disposition and changes nothing.
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::string dataDirectory(const char* base, const std::string& identifier) {
  const GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

// The automation session gets the main window's existing view, or null when there is no such
// window.
WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
  Window* window = static_cast<App*>(data)->window("main");
  return window ? window->webView() : nullptr;
}

// Gives the session the configured product name and package version, and points its view requests
// at the main window.
void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<App*>(data);
  const GOwned<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), app->context().config.identity.productName.c_str());
  const auto& v = app->context().package.version;
  webkit_application_info_set_version(info.get(), v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), app);
}

}  // namespace

// router_ first starts with no handled commands because members are built before the built-ins are
// added and the modules are set up. The body rebuilds it once every module's command list is
// known.
App::App(config::AppContext context, ShellOptions options, std::vector<RegisteredModule> modules, StartupHook hook,
         std::unique_ptr<CommandHandler> handler)
    : context_(std::move(context)),
      options_(std::move(options)),
      modules_(std::move(modules)),
      hook_(std::move(hook)),
      handler_(std::move(handler)),
      fsScope_(context_.grants.fsScope(), g_get_home_dir()),
      runKey_(newRunKey()),
      router_(context_.grants, {}) {
  builtins_.push_back({"window", {}, modules::window()});
  builtins_.push_back({"event", {}, modules::event()});
  builtins_.push_back({"app", {}, modules::app()});
  // Each module sets up with the app before the router is built, so its setup runs while the
  // router still knows no commands.
  for (auto& registered : modules_) registered.module->setup(*this);
  router_ = CommandRouter(context_.grants, handledCommands());
}

HandledCommands App::handledCommands() const {
  HandledCommands handled;
  for (const auto* list : {&builtins_, &modules_})
    for (const auto& registered : *list) handled.emplace(registered.name, registered.module->commands());
  return handled;
}

App::~App() = default;

// Linear search; the first window with the label is answered, or null.
Window* App::window(std::string_view label) {
  for (auto& window : windows_)
    if (window->label() == label) return window.get();
  return nullptr;
}

// Built-ins are searched first, so a built-in name hides a registered module with the same name.
Module* App::module(std::string_view name) {
  for (auto* list : {&builtins_, &modules_})
    for (auto& registered : *list)
      if (registered.name == name) return registered.module.get();
  return nullptr;
}

// The bridge script gets the window label and the run key as JSON string literals. The drag-region
// script follows, then each module's non-empty start script.
std::vector<std::string> App::startScripts(std::string_view windowLabel) const {
  std::vector<std::string> sources;
  std::string bridge = replaceAll(scripts::bridge, "__TOVREN_WINDOW_LABEL__", dumpJson(Json(std::string(windowLabel))));
  sources.push_back(replaceAll(std::move(bridge), "__TOVREN_RUN_KEY__", dumpJson(Json(runKey_))));
  sources.emplace_back(scripts::drag_region);
  for (const auto& registered : modules_)
    if (!registered.startScript.empty()) sources.push_back(registered.startScript);
  return sources;
}

// Order: the run key is checked, the command is routed by window label and by whether the window
// shows its own origin, and then the call goes to a module or to the handler. Each refusal becomes
// a rejection of the reply.
void App::dispatch(Window& from, const Json& message, const ReplyPtr& reply) {
  auto read = readBridgeMessage(message, runKey_);
  if (const auto* refusal = std::get_if<std::string>(&read)) return reply->reject(*refusal);
  const BridgeCall& call = std::get<BridgeCall>(read);
  const Route route = router_.route(call.command, from.label(), from.showsOwnOrigin());
  if (const auto* refusal = std::get_if<Refusal>(&route)) return reply->reject(refusal->message);
  if (const auto* target = std::get_if<ModuleCall>(&route))
    return callModule(from, target->module, target->command, call.args, reply);
  try {
    // With no handler, or a handler that does not take the command, the page gets a "not found"
    // rejection.
    if (!handler_ || !handler_->handle(call.command, call.args, reply, fsScope_))
      reply->reject("Command " + call.command + " not found");
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

// Not routed again here: a missing module, or a command the module does not handle, gives a "not
// found" rejection, and an exception becomes a rejection.
void App::callModule(Window& from, std::string_view name, std::string_view command, const Json& args,
                     const ReplyPtr& reply) {
  CallContext call{*this, from.label()};
  Module* target = module(name);
  try {
    if (!target || !target->handle(command, args, reply, call))
      reply->reject("Command plugin:" + std::string(name) + "|" + std::string(command) + " not found");
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

bool App::emit(const std::string& event, const Json& payload) {
  bool heard = false;
  // emitTo comes before "|| heard", so every window is still visited after one has heard the
  // event.
  for (auto& window : windows_) heard = emitTo(window->label(), event, payload) || heard;
  return heard;
}

// Answers false when the window is missing or nothing listens. The payload is serialized once and
// passed to each callback id, for example runCallback(7, {...}).
bool App::emitTo(std::string_view windowLabel, const std::string& event, const Json& payload) {
  Window* target = window(windowLabel);
  if (!target) return false;
  const std::set<std::int64_t> ids = listeners_.listening(windowLabel, event);
  if (ids.empty()) return false;
  const std::string text = dumpJson(payload);
  for (const std::int64_t id : ids)
    target->evaluate("window.__TOVREN_INTERNALS__.runCallback(" + std::to_string(id) + ", " + text + ")");
  return true;
}

// The listener is added first, so a module told of it already finds it in the table.
void App::listen(std::string_view windowLabel, const std::string& event, std::int64_t callbackId) {
  listeners_.add(windowLabel, event, callbackId);
  for (auto* list : {&builtins_, &modules_})
    for (auto& registered : *list) registered.module->listening(*this, windowLabel, event);
}

// Data and cache live under the user's data and cache folders, in a subfolder named by the
// identifier. All windows share one web context, and the app scheme is registered on it before any
// window is made. Automation is allowed only when the options ask for it.
void App::createWindows() {
  const std::string& identifier = context_.config.identity.identifier;
  const std::string data = dataDirectory(g_get_user_data_dir(), identifier);
  const std::string cache = dataDirectory(g_get_user_cache_dir(), identifier);
  const auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // The views hold their own references to the context.
  const auto webContext = GObjectPtr<WebKitWebContext>::adopt(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));
  registerAppScheme(webContext.get(), *this);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(webContext.get(), TRUE);
    g_signal_connect(webContext.get(), "automation-started", G_CALLBACK(onAutomationStarted), this);
  }
  for (const auto& definition : context_.config.windows)
    windows_.push_back(std::make_unique<Window>(*this, definition, webContext.get()));
  // Loading starts only after every window is in windows_, so lookups by label during a load see
  // all of them.
  for (auto& window : windows_) window->load();
}

// Nothing happens while another window is still open; only the last open window's close begins
// quitting.
void App::windowClosing(Window& closing) {
  for (auto& window : windows_)
    if (window.get() != &closing && window->isOpen()) return;
  beginQuit();
}

// The loop ends once no window is open.
void App::windowClosed(Window&) {
  for (auto& window : windows_)
    if (window->isOpen()) return;
  gtk_main_quit();
}

// quitting_ makes this run once, so the modules are told a single time even when a signal and a
// close both arrive.
void App::beginQuit() {
  if (quitting_) return;
  quitting_ = true;
  for (auto* list : {&builtins_, &modules_})
    for (auto& registered : *list) registered.module->quitStarted(*this);
}

// Signals that were ignored at start are not watched.
void App::watchQuitSignals() {
  for (const int signal : kQuitSignals)
    if (!ignoredAtStart(signal)) signalSources_.push_back(g_unix_signal_add(signal, &App::onQuitSignal, this));
}

// Each open window is asked to close, so the loop ends later through windowClosed. With no window
// open, the loop ends here.
gboolean App::onQuitSignal(gpointer self) {
  auto* app = static_cast<App*>(self);
  app->beginQuit();
  bool open = false;
  for (auto& window : app->windows_) {
    if (!window->isOpen()) continue;
    open = true;
    window->requestClose();
  }
  if (!open) gtk_main_quit();
  // Kept while the loop runs, so that a further signal starts nothing of its own.
  return G_SOURCE_CONTINUE;
}

// The idle callback runs once, when the loop starts: it creates the windows before the hook, so
// the hook sees them. A hook error exits with status 1.
void App::run() {
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* app = static_cast<App*>(data);
        app->createWindows();
        if (app->hook_) {
          if (auto error = app->hook_(*app)) {
            std::fprintf(stderr, "Failed to setup app: %s\n", error->c_str());
            std::exit(1);
          }
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  watchQuitSignals();
  // Returns after gtk_main_quit, from windowClosed or from a quit signal.
  gtk_main();
  // The signals' default actions are back (GLib restores them with the last watch), so a final
  // write that is stuck can still be ended.
  for (const guint source : signalSources_) g_source_remove(source);
  // The modules finish before the handler. std::exit does not destroy automatic objects, so the
  // App is never destroyed and any cleanup has to happen in beforeExit.
  for (auto* list : {&builtins_, &modules_})
    for (auto& registered : *list) registered.module->beforeExit();
  if (handler_) handler_->beforeExit();
  std::exit(0);
}

}  // namespace tovren::shell
