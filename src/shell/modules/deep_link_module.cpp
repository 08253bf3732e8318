/*
 * Reads the lower-cased schemes from the "deep-link" settings and keeps the link from the start
 * arguments as the current one. Later arguments replace it and are emitted as a new-url event. A
 * link that emit does not deliver is held until a page listens or get_current hands it over.
 * registerSchemes installs a handler entry pointing at this program's own path.
 */
#include "shell/modules/deep_link_module.h"

#include <glib.h>

#include <utility>

#include "shell/app.h"
#include "shell/core/deep_link_rule.h"
#include "shell/core/scheme_registration.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

constexpr const char* kNewUrlEvent = "deep-link://new-url";

// The "desktop" settings hold one {schemes} entry or a list of them.
std::vector<std::string> desktopSchemes(const Json& settings) {
  std::vector<std::string> schemes;
  const Json desktop = settings.is_object() ? settings.value("desktop", Json()) : Json();
  // A single object is wrapped in a one-element array so both shapes share one loop; entries that
  // are not objects and schemes that are not strings are skipped.
  for (const Json& entry : desktop.is_array() ? desktop : Json::array({desktop})) {
    if (!entry.is_object()) continue;
    for (const Json& scheme : entry.value("schemes", Json::array())) {
      if (!scheme.is_string()) continue;
      GCharPtr lower(g_ascii_strdown(scheme.get_ref<const std::string&>().c_str(), -1));
      schemes.emplace_back(lower.get());
    }
  }
  return schemes;
}

}  // namespace

void DeepLinkModule::setup(App& app) {
  schemes_ = desktopSchemes(app.context().config.moduleSettings.value("deep-link", Json()));
  // No page exists yet: the interface asks for this link when it starts.
  current_ = linkFromArguments(app.options().arguments, schemes_);
}

bool DeepLinkModule::handle(std::string_view command, const Json&, const ReplyPtr& reply, CallContext&) {
  if (command != "get_current") return false;
  // This answer delivers the current link, so every held copy of it is dropped and not replayed to
  // a later listener.
  if (current_) std::erase(held_, *current_);  // this answer hands it over
  reply->resolve(current_ ? Json::array({*current_}) : Json());
  return true;
}

void DeepLinkModule::handleArguments(App& app, const std::vector<std::string>& arguments) {
  auto link = linkFromArguments(arguments, schemes_);
  if (!link) return;
  current_ = std::move(link);
  // A link that emit reports as not delivered is kept for listening to replay.
  if (!app.emit(kNewUrlEvent, Json::array({*current_}))) held_.push_back(*current_);
}

void DeepLinkModule::listening(App& app, std::string_view windowLabel, std::string_view event) {
  if (event != kNewUrlEvent) return;
  // std::exchange empties held_ first, so each held link goes out once, and only to the window
  // that just started listening.
  for (const std::string& link : std::exchange(held_, {})) app.emitTo(windowLabel, kNewUrlEvent, Json::array({link}));
}

std::optional<std::string> DeepLinkModule::registerSchemes(App& app) const {
  GError* error = nullptr;
  // Reading /proc/self/exe gives this running executable's path; on failure error is set, and it
  // is freed below.
  GCharPtr executable(g_file_read_link("/proc/self/exe", &error));
  if (!executable.get()) {
    std::string why = error->message;
    g_error_free(error);
    return "the program's path is unknown: " + why;
  }
  const auto& identity = app.context().config.identity;
  return shell::registerSchemes({.executable = executable.get(),
                                 .desktopId = identity.identifier + ".desktop",
                                 .name = identity.productName,
                                 .schemes = schemes_,
                                 .dataHome = g_get_user_data_dir(),
                                 .configHome = g_get_user_config_dir()});
}

std::unique_ptr<Module> deepLink() { return std::make_unique<DeepLinkModule>(); }

}  // namespace tovren::shell::modules
