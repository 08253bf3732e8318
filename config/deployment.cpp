/*
 * Parses and checks the deployment settings JSON. parseDeployment requires every key to be a
 * string, the identifier to be a reverse-domain name and each origin to pass both a regular
 * expression and a second parse with GLib's URI parser. It also keeps the host name of
 * hostedAppOrigin. deployment() parses the compiled-in settings once into a function-local static.
 * If that first parse throws, the exception propagates and a later call parses again.
 */
#include "config/deployment.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "config/build_inputs.h"

namespace tovren::config {

namespace {

// The same rules as the web build's check of these settings (deploy/deploymentFiles.ts), in the
// same regular-expression dialect; a shared table of cases keeps the two in step.
const std::regex kBareOrigin(R"(^[a-z][a-z0-9+.-]*:\/\/[A-Za-z0-9.-]+(:\d+)?$)");
// The identifier needs at least two dot-separated labels of letters, digits and "-". "a.b" passes,
// while "ab", "a..b" and anything with "/" fail.
const std::regex kIdentifier(R"(^[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$)");

// g_ascii_isalnum tests ASCII only, so the current locale cannot widen the set of accepted host
// characters.
bool isHostCharacter(char c) { return g_ascii_isalnum(c) || c == '-' || c == '.' || c == ':'; }

// Checks that `origin` is a bare origin and answers its host name.
std::string checkedOriginHost(const std::string& key, const std::string& origin) {
  GError* error = nullptr;
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
      g_uri_parse(origin.c_str(), G_URI_FLAGS_NONE, &error), &g_uri_unref);
  if (!uri) {
    // When g_uri_parse fails, it has set `error`. Its message is copied before the error is freed.
    std::string reason = error->message;
    g_error_free(error);
    throw std::invalid_argument("deployment setting " + key + " is not a URL: " + reason);
  }
  const char* host = g_uri_get_host(uri.get());
  const std::string hostName = host ? host : "";
  const bool plainHost =
      !hostName.empty() && std::all_of(hostName.begin(), hostName.end(), isHostCharacter);
  if (!plainHost || g_uri_get_userinfo(uri.get()) || *g_uri_get_path(uri.get()) != '\0' ||
      g_uri_get_query(uri.get()) || g_uri_get_fragment(uri.get())) {
    throw std::invalid_argument("deployment setting " + key +
                                " must be scheme://host[:port], not " + origin);
  }
  return hostName;
}

}  // namespace

Deployment parseDeployment(std::string_view json) {
  // A document that is not valid JSON throws the JSON library's parse error, not
  // std::invalid_argument.
  const auto settings = nlohmann::ordered_json::parse(json);
  auto text = [&](const char* key) {
    // A key that is present but not a string, such as a number, is reported the same way as a
    // missing one.
    if (!settings.contains(key) || !settings[key].is_string()) {
      throw std::invalid_argument(std::string("deployment setting ") + key + " is missing");
    }
    return settings[key].get<std::string>();
  };
  auto origin = [&](const char* key) {
    std::string value = text(key);
    if (!std::regex_match(value, kBareOrigin))
      throw std::invalid_argument(std::string("deployment setting ") + key + " must be scheme://host[:port], not " + value);
    checkedOriginHost(key, value);
    return value;
  };
  const std::string identifier = text("appIdentifier");
  if (!std::regex_match(identifier, kIdentifier)) {
    throw std::invalid_argument("deployment setting appIdentifier is not a reverse-domain name: " +
                                identifier);
  }
  // Designated initializers run in order, so the first malformed origin in this list is the one
  // reported.
  Deployment d{
      .appIdentifier = identifier,
      .fontStylesheetOrigin = origin("fontStylesheetOrigin"),
      .fontFileOrigin = origin("fontFileOrigin"),
      .hostedAppOrigin = origin("hostedAppOrigin"),
      .relayOrigin = origin("relayOrigin"),
      .shellIpcOrigin = origin("shellIpcOrigin"),
      .shellAssetOrigin = origin("shellAssetOrigin"),
      .hostedAppHost = {},
  };
  // This parses hostedAppOrigin a second time, now to keep its host name, which the app link
  // settings use.
  d.hostedAppHost = checkedOriginHost("hostedAppOrigin", d.hostedAppOrigin);
  return d;
}

const Deployment& deployment() {
  // A function-local static is initialized once, even when several threads call at the same time.
  static const Deployment settings = parseDeployment(build_inputs::deploymentJson);
  return settings;
}

}  // namespace tovren::config
