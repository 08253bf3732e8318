/*
 * Assembles the host's whole AppContext from compile-time inputs: the identity from the build
 * version and the deployment identifier, the single main window, the app settings with the shell
 * content policy, build and bundle paths, the deep-link settings, package metadata, the 32x32
 * window icon and the access grants. build_app_context builds the ShellConfig first so
 * packageMetadata can reuse its identity. parseSemanticVersion throws std::invalid_argument for a
 * malformed version, and the first use of deployment() throws for malformed deployment settings.
 */
#include "config/app_context.h"

#include <utility>

#include "config/build_inputs.h"
#include "config/content_policy.h"
#include "config/deployment.h"

namespace tovren::config {

namespace {

constexpr int kIconSide = 32;
// The build fails unless the embedded icon holds exactly 32 * 32 * 4 = 4096 bytes, four per pixel.
static_assert(build_inputs::windowIconRgba.size() == kIconSide * kIconSide * 4,
              "src/icons/window-icon.rgba must hold 32x32 RGBA pixels");

// The version and identifier are copied into owned strings. The first call to deployment() parses
// the settings and may throw.
AppIdentity identity() {
  return {.productName = "Tovren",
          .version = std::string(build_inputs::version),
          .identifier = deployment().appIdentifier};
}

// The window title follows the product name. The window opens at 1140x720 and cannot shrink below
// 760x480.
WindowDefinition mainWindow(const AppIdentity& app) {
  return {.label = "main",
          .url = "index.html",
          .title = app.productName,
          .width = 1140,
          .height = 720,
          .minWidth = 760,
          .minHeight = 480,
          .transparent = true,
          .decorations = false,
          .hiddenTitle = true,
          .titleBarStyle = TitleBarStyle::overlay,
          .disableInputAccessoryView = true};
}

// Desktop builds list the custom scheme. Mobile builds get two entries: the custom scheme without
// app links, and an app link for the hosted app's host under the path prefix "/app". ordered_json
// keeps the keys in insertion order.
nlohmann::ordered_json deepLinkSettings() {
  nlohmann::ordered_json customScheme;
  customScheme["appLink"] = false;
  customScheme["scheme"] = {"tovren"};
  nlohmann::ordered_json appLink;
  appLink["host"] = deployment().hostedAppHost;
  appLink["pathPrefix"] = {"/app"};
  nlohmann::ordered_json settings;
  settings["desktop"]["schemes"] = {"tovren"};
  settings["mobile"] = nlohmann::ordered_json::array({customScheme, appLink});
  return settings;
}

ShellConfig shellConfig() {
  ShellConfig config;
  config.identity = identity();
  // The identity has to be set first because mainWindow takes its title from identity.productName.
  config.windows = {mainWindow(config.identity)};
  config.app = {.contentSecurityPolicy = shellContentPolicy(),
                .macOSPrivateApi = true,
                .globalScriptNamespace = false,
                .freezePrototype = false,
                .assetProtocol = false};
  config.build = {.webDistDir = "../dist", .devServerUrl = "http://localhost:5173/"};
  config.bundle = {.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                             "icons/icon.icns", "icons/icon.ico"}};
  config.moduleSettings["deep-link"] = deepLinkSettings();
  return config;
}

PackageMetadata packageMetadata(const AppIdentity& app) {
  // parseSemanticVersion rejects any version not of the form major.minor.patch; for example, "1.2"
  // throws.
  return {.name = app.productName,
          .version = parseSemanticVersion(app.version),
          .authors = "Tovren",
          .description = "Tovren \u2014 predictive, cross-platform code editor",
          .packageName = "tovren"};
}

}  // namespace

AppContext build_app_context(assets::EmbeddedFileSet files) {
  ShellConfig config = shellConfig();
  PackageMetadata package = packageMetadata(config.identity);
  // The file set is moved in. The icon's span refers to the build-input bytes rather than copying
  // them.
  return {.config = std::move(config),
          .package = std::move(package),
          .defaultWindowIcon = {.width = kIconSide,
                                .height = kIconSide,
                                .rgba = build_inputs::windowIconRgba},
          .files = std::move(files),
          .grants = AccessGrants()};
}

}  // namespace tovren::config
