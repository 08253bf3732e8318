#include "shell/app.h"

#include "config/access_grants.h"
#include "shell/modules/modules.h"
#include "shell/scheme.h"
#include "shell/script_reply.h"
#include "shell/start_scripts.h"
#include "shell/window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace tovren::shell {

namespace {

constexpr std::string_view kModulePrefix = "plugin:";

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string dataDirectory(const char* base, const std::string& identifier) {
  char* path = g_build_filename(base, identifier.c_str(), nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

WebKitWebView* onAutomationCreateView(WebKitAutomationSession*, gpointer data) {
  Window* window = static_cast<App*>(data)->window("main");
  return window ? window->webView() : nullptr;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<App*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context().config.identity.productName.c_str());
  const auto& v = app->context().package.version;
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateView), app);
}

}  // namespace

App::App(config::AppContext context, ShellOptions options, std::vector<RegisteredModule> modules, StartupHook hook,
         CommandHandler handler)
    : context_(std::move(context)),
      options_(std::move(options)),
      modules_(std::move(modules)),
      hook_(std::move(hook)),
      handler_(std::move(handler)),
      fsScope_(context_.grants.fsScope(), g_get_home_dir()) {
  builtins_.push_back({"window", {}, modules::window()});
  builtins_.push_back({"event", {}, modules::event()});
  builtins_.push_back({"app", {}, modules::app()});
  for (auto& registered : modules_) registered.module->setup(*this);
}

App::~App() = default;

Window* App::window(std::string_view label) {
  for (auto& window : windows_)
    if (window->label() == label) return window.get();
  return nullptr;
}

Module* App::module(std::string_view name) {
  for (auto* list : {&builtins_, &modules_})
    for (auto& registered : *list)
      if (registered.name == name) return registered.module.get();
  return nullptr;
}

std::vector<std::string> App::startScripts(std::string_view windowLabel) const {
  std::vector<std::string> sources;
  sources.push_back(replaceAll(scripts::bridge, "__TOVREN_WINDOW_LABEL__", dumpJson(Json(std::string(windowLabel)))));
  sources.emplace_back(scripts::drag_region);
  for (const auto& registered : modules_)
    if (!registered.startScript.empty()) sources.push_back(registered.startScript);
  return sources;
}

void App::dispatch(Window& from, const Json& message, const ReplyPtr& reply) {
  if (!message.is_object()) return reply->reject("invalid bridge message: expected an object {cmd, args}");
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return reply->reject("invalid bridge message: missing command name");
  const std::string& name = cmd->get_ref<const std::string&>();
  Json args = Json::object();
  if (const auto found = message.find("args"); found != message.end() && !found->is_null()) {
    if (!found->is_object()) return reply->reject("invalid bridge message: arguments of " + name + " must be an object");
    args = *found;
  }

  const bool ownOrigin = from.showsOwnOrigin();
  CallContext call{*this, from.label()};
  try {
    if (name.starts_with(kModulePrefix)) {
      if (!context_.grants.allowsCommand(name, from.label(), ownOrigin))
        return reply->reject(config::AccessGrants::notAllowedMessage(name));
      const std::string_view key = std::string_view(name).substr(kModulePrefix.size());
      const auto bar = key.find('|');
      Module* target = bar == std::string_view::npos ? nullptr : module(key.substr(0, bar));
      if (!target || !target->handle(key.substr(bar + 1), args, reply, call))
        reply->reject("Command " + name + " not found");
      return;
    }
    if (!ownOrigin) return reply->reject("Command " + name + " not allowed from this page");
    if (!handler_ || !handler_(name, args, reply, fsScope_)) reply->reject("Command " + name + " not found");
  } catch (const std::exception& error) {
    reply->reject(error.what());
  }
}

void App::emit(const std::string& event, const Json& payload) {
  for (auto& window : windows_) emitTo(window->label(), event, payload);
}

void App::emitTo(std::string_view windowLabel, const std::string& event, const Json& payload) {
  Window* target = window(windowLabel);
  const auto forWindow = listeners_.find(windowLabel);
  if (!target || forWindow == listeners_.end()) return;
  const auto forEvent = forWindow->second.find(event);
  if (forEvent == forWindow->second.end()) return;
  const std::string text = dumpJson(payload);
  for (const std::int64_t id : forEvent->second)
    target->evaluate("window.__TOVREN_INTERNALS__.runCallback(" + std::to_string(id) + ", " + text + ")");
}

void App::addListener(std::string_view windowLabel, const std::string& event, std::int64_t callbackId) {
  listeners_[std::string(windowLabel)][event].insert(callbackId);
}

void App::removeListener(std::string_view windowLabel, const std::string& event, std::int64_t callbackId) {
  const auto forWindow = listeners_.find(windowLabel);
  if (forWindow == listeners_.end()) return;
  const auto forEvent = forWindow->second.find(event);
  if (forEvent == forWindow->second.end()) return;
  forEvent->second.erase(callbackId);
}

void App::clearListeners(std::string_view windowLabel) {
  if (const auto forWindow = listeners_.find(windowLabel); forWindow != listeners_.end()) listeners_.erase(forWindow);
}

void App::createWindows() {
  const std::string& identifier = context_.config.identity.identifier;
  const std::string data = dataDirectory(g_get_user_data_dir(), identifier);
  const std::string cache = dataDirectory(g_get_user_cache_dir(), identifier);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* webContext =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
  g_object_unref(manager);
  registerAppScheme(webContext, *this);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(webContext, TRUE);
    g_signal_connect(webContext, "automation-started", G_CALLBACK(onAutomationStarted), this);
  }
  for (const auto& definition : context_.config.windows)
    windows_.push_back(std::make_unique<Window>(*this, definition, webContext));
  // The views hold their own references to the context.
  g_object_unref(webContext);
  for (auto& window : windows_) window->load();
}

void App::windowClosed(Window&) {
  for (auto& window : windows_)
    if (window->isOpen()) return;
  gtk_main_quit();
}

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
  gtk_main();
  std::exit(0);
}

}  // namespace tovren::shell
