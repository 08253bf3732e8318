/*
 * Checks what build_app_context produces: identity, the single window, app, build and bundle
 * settings, package metadata, module settings, the default window icon, and the file set and
 * grants it was handed. Several tests read src/icons and config/deployment.json by relative path,
 * so the suite must run from the source folder. parseSemanticVersion is checked to accept only
 * plain major.minor.patch text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "config/content_policy.h"

namespace {

using namespace tovren::config;
using tovren::assets::EmbeddedFile;
using tovren::assets::EmbeddedFileSet;

// A one-file set, enough to see that the context carries the table it was given.
const std::uint8_t kEmptyBrotliStream[] = {0x06};
// The only entry: its path and its stream bytes, which the slot table below is built over.
const EmbeddedFile kFiles[] = {{"/index.html", kEmptyBrotliStream}};

// The slot table is static, built once for the process, so every call builds a context over the
// same table. Fresh contexts per test keep tests independent of one another.
AppContext context() {
  static const auto slots = EmbeddedFileSet::buildSlots(kFiles);
  return build_app_context(EmbeddedFileSet(kFiles, slots, {}, {}));
}

// Reads the whole file as bytes. A missing file yields an empty vector, which the callers' size
// assertions then catch.
std::vector<std::uint8_t> readSourceFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Clamps the length so a short file gives a short string instead of reading past its end.
std::string head(const std::vector<std::uint8_t>& bytes, std::size_t length) {
  return std::string(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
}

// Joins four bytes most significant first; bytes 00 00 00 20 give 32. The callers assert a large
// enough size first, so at + 3 stays in range.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
         std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

TEST(AppContext, IdentityAndTheOneWindow) {
  const ShellConfig config = context().config;
  // The product name, version and identifier are the fixed values that build_app_context produces.
  EXPECT_EQ(config.identity.productName, "Tovren");
  EXPECT_EQ(config.identity.version, "0.2.3");
  EXPECT_EQ(config.identity.identifier, "com.veldmark.tovren");

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowDefinition& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tovren");
  EXPECT_EQ(w.width, 1140);
  EXPECT_EQ(w.height, 720);
  EXPECT_EQ(w.minWidth, 760);
  EXPECT_EQ(w.minHeight, 480);
  // The main window is transparent, has no decorations and draws its title bar as an overlay, so
  // the page supplies its own frame.
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.hiddenTitle);
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::overlay);
  EXPECT_TRUE(w.disableInputAccessoryView);
}

TEST(AppContext, AppBuildAndBundleSettings) {
  const ShellConfig config = context().config;
  // Equal to the policy text that the content-policy tests check field by field.
  EXPECT_EQ(config.app.contentSecurityPolicy, shellContentPolicy());
  EXPECT_TRUE(config.app.macOSPrivateApi);
  EXPECT_FALSE(config.app.globalScriptNamespace);
  EXPECT_FALSE(config.app.freezePrototype);
  EXPECT_FALSE(config.app.assetProtocol);
  EXPECT_EQ(config.build.webDistDir, "../dist");
  EXPECT_EQ(config.build.devServerUrl, "http://localhost:5173/");
  EXPECT_EQ(config.bundle.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));
}

// The table pairs each PNG with its expected side length; the @2x file is 256 pixels on a side.
TEST(AppContext, BundleIconFilesExistInTheirFormats) {
  struct Png {
    const char* icon;
    std::uint32_t side;
  };
  for (const Png& png : {Png{"icons/32x32.png", 32}, Png{"icons/128x128.png", 128},
                         Png{"icons/128x128@2x.png", 256}}) {
    const auto bytes = readSourceFile(std::string("src/") + png.icon);
    // More than 33 bytes covers the 8-byte signature plus the whole IHDR chunk: 4 length, 4 type,
    // 13 data and 4 CRC bytes. The width at offset 16 and the height at 20 are therefore in range.
    ASSERT_GT(bytes.size(), 33u) << png.icon;
    EXPECT_EQ(head(bytes, 8), "\x89PNG\r\n\x1a\n") << png.icon;
    EXPECT_EQ(bigEndian32(bytes, 16), png.side) << png.icon;  // IHDR width
    EXPECT_EQ(bigEndian32(bytes, 20), png.side) << png.icon;  // IHDR height
  }
  const auto icns = readSourceFile("src/icons/icon.icns");
  ASSERT_GT(icns.size(), 8u);
  EXPECT_EQ(head(icns, 4), "icns");
  // An icns file begins with "icns" and a big-endian total length, so the length must equal the
  // file size.
  EXPECT_EQ(bigEndian32(icns, 4), icns.size());
  const auto ico = readSourceFile("src/icons/icon.ico");
  ASSERT_GT(ico.size(), 6u);
  // ICO header fields are little-endian, so the low byte comes first.
  EXPECT_EQ(ico[2] | ico[3] << 8, 1);  // type: icon
  EXPECT_GT(ico[4] | ico[5] << 8, 0);  // image count
}

TEST(AppContext, PackageMetadataAnsweredToThePage) {
  const PackageMetadata package = context().package;
  EXPECT_EQ(package.name, "Tovren");
  EXPECT_EQ(package.version.major, 0u);
  EXPECT_EQ(package.version.minor, 2u);
  EXPECT_EQ(package.version.patch, 3u);
  EXPECT_EQ(package.version.text(), "0.2.3");
  EXPECT_EQ(package.authors, "Tovren");
  // The dash is three UTF-8 bytes, and size() counts bytes, so 49 is a byte count rather than a
  // character count.
  EXPECT_EQ(package.description, "Tovren \xE2\x80\x94 predictive, cross-platform code editor");
  EXPECT_EQ(package.description.size(), 49u);
  EXPECT_EQ(package.packageName, "tovren");
}

// The expected JSON takes the host from the committed hostedAppOrigin by dropping everything up to
// "://". Comparing dumps also fixes the member order of the settings.
TEST(AppContext, DeepLinkIsTheOnlyModuleSetting) {
  std::ifstream file("config/deployment.json");
  const std::string hostedOrigin = nlohmann::json::parse(file)["hostedAppOrigin"];
  const std::string host = hostedOrigin.substr(hostedOrigin.find("://") + 3);
  const nlohmann::ordered_json settings = context().config.moduleSettings;
  EXPECT_EQ(
      settings.dump(),
      R"({"deep-link":{"desktop":{"schemes":["tovren"]},"mobile":[{"appLink":false,"scheme":["tovren"]},{"host":")" +
          host + R"(","pathPrefix":["/app"]}]}})");
}

// 32 × 32 pixels × 4 RGBA bytes gives 4096. Every fourth byte from index 3 is alpha, and all of
// them must be 255.
TEST(AppContext, DefaultWindowIconIsOpaque32By32) {
  const WindowIcon icon = context().defaultWindowIcon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  for (std::size_t alpha = 3; alpha < icon.rgba.size(); alpha += 4) {
    ASSERT_EQ(icon.rgba[alpha], 255) << "pixel " << alpha / 4;
  }
}

// The single file's lookup yields no bytes, and the grants match a default AccessGrants by command
// count.
TEST(AppContext, CarriesTheGivenFilesAndTheGrants) {
  const AppContext app = context();
  const auto files = app.files.listFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].first, "/index.html");
  EXPECT_EQ(app.files.lookupFile("/index.html"), std::vector<std::uint8_t>{});
  EXPECT_EQ(app.grants.commands().size(), AccessGrants().commands().size());
}

// Rejected inputs include missing or extra parts, empty parts, leading zeros, pre-release and
// build suffixes, a "v" prefix, a sign and a number out of range.
TEST(SemanticVersion, ParsesReleaseVersionsOnly) {
  const SemanticVersion v = parseSemanticVersion("10.0.42");
  EXPECT_EQ(v.major, 10u);
  EXPECT_EQ(v.minor, 0u);
  EXPECT_EQ(v.patch, 42u);
  for (const char* text : {"", "1", "1.2", "1.2.", ".1.2", "1..2", "1.2.3.4", "01.2.3",
                           "1.2.3-rc.1", "1.2.3+build", "v1.2.3", "1.-2.3", "1.2.99999999999"}) {
    EXPECT_THROW(parseSemanticVersion(text), std::invalid_argument) << text;
  }
}

}  // namespace
