#include "shell/core/deep_link_rule.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tovren::shell {

namespace {

// The URL's scheme in lower case when the text parses as an absolute URL.
std::optional<std::string> schemeOf(const std::string& text) {
  const std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr),
                                                          &g_uri_unref);
  if (!uri) return std::nullopt;
  return g_uri_get_scheme(uri.get());
}

}  // namespace

std::optional<std::string> linkFromArguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes) {
  if (schemes.empty() || arguments.empty()) return std::nullopt;
  std::vector<const std::string*> given;
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument)
    if (*argument != kAutomationFlag) given.push_back(&*argument);
  if (given.size() != 1) return std::nullopt;

  const std::string& text = *given.front();
  const auto scheme = schemeOf(text);
  if (!scheme || std::find(schemes.begin(), schemes.end(), *scheme) == schemes.end()) return std::nullopt;
  // The parser lower-cases the scheme; the rest stays as it was written.
  return *scheme + text.substr(scheme->size());
}

}  // namespace tovren::shell
