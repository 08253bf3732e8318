#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "assets/embedded_file_set.h"
#include "config/access_grants.h"
#include "config/semantic_version.h"

namespace tovren::config {

struct AppIdentity {
  std::string productName;
  std::string version;
  std::string identifier;
};

enum class TitleBarStyle { visible, transparent, overlay };

// One window the shell creates at start-up; sizes in logical pixels.
struct WindowDefinition {
  std::string label;
  std::string url;  // relative to the application's own origin
  std::string title;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool transparent = false;
  bool decorations = true;
  bool hiddenTitle = false;                              // macOS only
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;  // macOS only
  bool disableInputAccessoryView = false;                // iOS only
};

struct AppSettings {
  // ShellContentPolicy; the shell adds each page's script hashes when serving it.
  std::string contentSecurityPolicy;
  bool macOSPrivateApi = false;
  // Off: the page reaches the shell only through the bridge, never a global
  // object of module functions.
  bool globalScriptNamespace = false;
  bool freezePrototype = false;
  bool assetProtocol = false;
};

struct BuildSettings {
  std::string webDistDir;    // relative to the host's source folder
  std::string devServerUrl;  // development builds only
};

struct BundleSettings {
  std::vector<std::string> icons;  // relative to the host's source folder
};

struct ShellConfig {
  AppIdentity identity;
  std::vector<WindowDefinition> windows;
  AppSettings app;
  BuildSettings build;
  BundleSettings bundle;
  // Settings by module name; the only entry is "deep-link".
  nlohmann::ordered_json moduleSettings;
};

// What the shell answers when the page asks for the application's name and version.
struct PackageMetadata {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string packageName;
};

// Raw RGBA pixels, row by row, fully opaque.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AppContext {
  ShellConfig config;
  PackageMetadata package;
  WindowIcon defaultWindowIcon;
  assets::EmbeddedFileSet files;
  AccessGrants grants;
};

// The whole configuration of the host around the embedded web files. Throws
// only if a build setting is malformed.
AppContext build_app_context(assets::EmbeddedFileSet files);

}  // namespace tovren::config
