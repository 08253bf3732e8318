#include "shell/modules/deep_link_module.h"

#include <glib.h>

#include "shell/app.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

constexpr const char* kNewUrlEvent = "deep-link://new-url";

// The "desktop" settings hold one {schemes} entry or a list of them.
std::vector<std::string> desktopSchemes(const Json& settings) {
  std::vector<std::string> schemes;
  const Json desktop = settings.is_object() ? settings.value("desktop", Json()) : Json();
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
}

bool DeepLinkModule::handle(std::string_view command, const Json&, const ReplyPtr& reply, CallContext&) {
  if (command != "get_current") return false;
  reply->resolve(current_ ? Json(*current_) : Json());
  return true;
}

void DeepLinkModule::setCurrent(App& app, std::vector<std::string> urls) {
  current_ = std::move(urls);
  app.emit(kNewUrlEvent, *current_);
}

std::unique_ptr<Module> deepLink() { return std::make_unique<DeepLinkModule>(); }

}  // namespace tovren::shell::modules
