/*
 * Renders Content-Security-Policy strings from a list of directives, several of whose sources are
 * origins taken from the deployment settings. shellPolicy builds the base list. shellContentPolicy
 * renders it as is, while shellContentPolicyHeader first adds per-page script hashes to script-src
 * and extra sources to connect-src. policyText joins the directives with "; " and the sources
 * within each directive with spaces.
 */
#include "config/content_policy.h"

#include "config/deployment.h"

namespace tovren::config {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

using Policy = std::vector<Directive>;

// For example, {{"a", {"x", "y"}}, {"b", {}}} renders as "a x y; b". A directive with no sources
// keeps just its name.
std::string policyText(const Policy& policy) {
  std::string text;
  for (const Directive& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) text += " " + source;
  }
  return text;
}

Policy shellPolicy() {
  // The first call to deployment() parses the settings and throws if they are malformed.
  const Deployment& d = deployment();
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'", d.fontStylesheetOrigin}},
      {"img-src", {"'self'", "asset:", d.shellAssetOrigin, "https:", "data:"}},
      {"font-src", {"'self'", d.fontFileOrigin, "data:"}},
      {"connect-src",
       {"'self'", "ipc:", d.shellIpcOrigin, "http://localhost:*", "http://127.0.0.1:*",
        "http://[::1]:*", d.hostedAppOrigin, d.relayOrigin}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  };
}

}  // namespace

std::string shellContentPolicy() { return policyText(shellPolicy()); }

std::string shellContentPolicyHeader(const std::vector<std::string>& scriptHashes,
                                     const std::vector<std::string>& extraConnect) {
  // Each call builds a fresh policy, so the added hashes and connect sources never reach later
  // calls.
  Policy policy = shellPolicy();
  for (Directive& directive : policy) {
    if (directive.name == "script-src") {
      // "'self'" stays first; the hashes follow it.
      directive.sources.insert(directive.sources.begin() + 1, scriptHashes.begin(),
                               scriptHashes.end());
    } else if (directive.name == "connect-src") {
      // The extra connect sources go after relayOrigin, in the order given. An empty list leaves
      // connect-src as in shellContentPolicy.
      directive.sources.insert(directive.sources.end(), extraConnect.begin(), extraConnect.end());
    }
  }
  return policyText(policy);
}

}  // namespace tovren::config
