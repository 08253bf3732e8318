#pragma once

#include <string>
#include <string_view>

namespace tovren::config {

// The build settings shared with the web build: the application identifier
// and the addresses that the content policies and the app link name, each a
// bare origin (scheme, "://", host, optional port).
struct Deployment {
  std::string appIdentifier;  // reverse-domain name
  std::string fontStylesheetOrigin;
  std::string fontFileOrigin;
  std::string hostedAppOrigin;
  std::string relayOrigin;
  std::string shellIpcOrigin;
  std::string shellAssetOrigin;
  std::string hostedAppHost;  // host name of hostedAppOrigin
};

// Reads the deployment settings; throws std::invalid_argument when a setting
// is missing or malformed, so a mistyped one cannot slip a path or a stray
// directive into a policy, or a "/" into the names made from the identifier.
Deployment parseDeployment(std::string_view json);

// The settings compiled into this build, parsed on first use.
const Deployment& deployment();

}  // namespace tovren::config
