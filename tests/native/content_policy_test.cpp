/*
 * Compares the content-policy builder and the compiled-in deployment with config/deployment.json,
 * read at test time, so the expected policy follows the committed origins.
 * shellContentPolicyHeader is checked to place script hashes right after script-src 'self' and
 * extra connect sources at the end of connect-src. parseDeployment is checked for hostedAppHost,
 * for refusing malformed origins and identifiers, and for agreeing with a shared fixture of
 * setting cases.
 */
#include "config/content_policy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/deployment.h"

namespace {

using namespace tovren::config;

// The committed deployment settings, read here independently of the build.
struct Settings {
  // The fields follow the order of the braced initialiser in committedSettings, which fills them
  // by position; reordering either one mismatches keys and fields.
  std::string identifier, fontCss, fontFiles, hosted, relay, ipc, asset;
};

// Read relative to the working directory; a missing key makes the string conversion throw.
Settings committedSettings() {
  std::ifstream file("config/deployment.json");
  const auto json = nlohmann::json::parse(file);
  return {json["appIdentifier"],   json["fontStylesheetOrigin"], json["fontFileOrigin"],
          json["hostedAppOrigin"], json["relayOrigin"],          json["shellIpcOrigin"],
          json["shellAssetOrigin"]};
}

// The whole policy text is compared, so the order of directives and of sources within them is part
// of the expectation.
TEST(ContentPolicy, ShellPolicyText) {
  const Settings s = committedSettings();
  EXPECT_EQ(shellContentPolicy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' " + s.fontCss +
                "; img-src 'self' asset: " + s.asset + " https: data:; font-src 'self' " +
                s.fontFiles + " data:; connect-src 'self' ipc: " + s.ipc +
                " http://localhost:* http://127.0.0.1:* http://[::1]:* " + s.hosted + " " +
                s.relay + "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

TEST(ContentPolicy, HeaderAdmitsScriptHashesRightAfterSelf) {
  const std::string policy = shellContentPolicy();
  const std::string a = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  const std::string b = "'sha256-LCa0a2j/xo/5m0U8HTBBNBNCLXBkg7+g+YpeiGJm564='";
  std::string expected = policy;
  // 17 is the length of "script-src 'self'", so that exact token is replaced by itself followed by
  // both hashes. An empty hash list leaves the policy unchanged.
  expected.replace(expected.find("script-src 'self'"), 17, "script-src 'self' " + a + " " + b);
  EXPECT_EQ(shellContentPolicyHeader({a, b}), expected);
  EXPECT_EQ(shellContentPolicyHeader({}), policy);
}

// Cuts out the connect-src directive up to its ';', then checks that the extra source ends it and
// appears nowhere later in the header.
TEST(ContentPolicy, HeaderAdmitsExtraConnectSourcesAtTheEndOfConnectSrc) {
  const std::string policy = shellContentPolicyHeader({}, {"ws://127.0.0.1:4711"});
  const auto connect = policy.find("connect-src");
  const auto end = policy.find(';', connect);
  const std::string directive = policy.substr(connect, end - connect);
  const std::string tail = " ws://127.0.0.1:4711";
  ASSERT_GE(directive.size(), tail.size());
  EXPECT_EQ(directive.substr(directive.size() - tail.size()), tail);
  EXPECT_EQ(policy.find("ws://127.0.0.1:4711", end), std::string::npos);
}

TEST(Deployment, CompiledInSettingsAreTheCommittedOnes) {
  const Settings s = committedSettings();
  const Deployment& d = deployment();
  EXPECT_EQ(d.appIdentifier, s.identifier);
  EXPECT_EQ(d.fontStylesheetOrigin, s.fontCss);
  EXPECT_EQ(d.fontFileOrigin, s.fontFiles);
  EXPECT_EQ(d.hostedAppOrigin, s.hosted);
  EXPECT_EQ(d.relayOrigin, s.relay);
  EXPECT_EQ(d.shellIpcOrigin, s.ipc);
  EXPECT_EQ(d.shellAssetOrigin, s.asset);
}

// Every key starts with a well-formed example value, and then one is overwritten, so each case
// varies a single setting.
std::string settingsWith(const std::string& key, const std::string& value) {
  nlohmann::json json = {{"appIdentifier", "com.example.app"},
                         {"fontStylesheetOrigin", "https://fonts.example"},
                         {"fontFileOrigin", "https://files.example"},
                         {"hostedAppOrigin", "https://app.example"},
                         {"relayOrigin", "wss://relay.example"},
                         {"shellIpcOrigin", "http://ipc.localhost"},
                         {"shellAssetOrigin", "http://asset.localhost"}};
  json[key] = value;
  return json.dump();
}

// The host keeps its letter case and drops the scheme and port; "App.Example.com:443" gives
// "App.Example.com".
TEST(Deployment, HostedAppHostIsTheOriginsHostName) {
  struct Case {
    const char* origin;
    const char* host;
  };
  for (const Case& c : std::vector<Case>{{"https://tovren.app", "tovren.app"},
                                         {"http://127.0.0.1:8787", "127.0.0.1"},
                                         {"https://App.Example.com:443", "App.Example.com"}}) {
    EXPECT_EQ(parseDeployment(settingsWith("hostedAppOrigin", c.origin)).hostedAppHost, c.host)
        << c.origin;
  }
}

// Refused origins include a trailing slash or path, a query, a fragment, user info, a ';', a
// missing scheme, an empty string and a scheme alone. Refused identifiers include an empty one,
// slashes, a leading dot and a space. A document missing keys is refused too.
TEST(Deployment, RefusesMalformedSettings) {
  for (const char* origin :
       {"https://tovren.app/", "https://tovren.app/app", "https://tovren.app?x=1",
        "https://tovren.app#top", "https://user@tovren.app", "https://tovren.app; script-src *",
        "https://a;b", "tovren.app", "", "https://"}) {
    EXPECT_THROW(parseDeployment(settingsWith("relayOrigin", origin)), std::invalid_argument)
        << origin;
  }
  for (const char* identifier : {"", "com/example/app", "../app", ".hidden", "com.example app"}) {
    EXPECT_THROW(parseDeployment(settingsWith("appIdentifier", identifier)), std::invalid_argument)
        << identifier;
  }
  EXPECT_THROW(parseDeployment(R"({"fontStylesheetOrigin": "https://fonts.example"})"),
               std::invalid_argument);
}

// The web build checks the same settings before it writes the deployment files; both checks
// answer this one table alike.
TEST(Deployment, AgreesWithTheWebBuildOnWhichSettingsAreWellFormed) {
  std::ifstream file("tests/fixtures/deployment-setting-cases.json");
  ASSERT_TRUE(file) << "run from the source folder";
  const auto cases = nlohmann::json::parse(file);
  ASSERT_FALSE(cases.empty());
  // A case counts as refused only on invalid_argument; any other exception escapes the try and
  // fails the test.
  for (const auto& c : cases) {
    const std::string setting = c["setting"], value = c["value"];
    bool accepted = true;
    try {
      parseDeployment(settingsWith(setting, value));
    } catch (const std::invalid_argument&) {
      accepted = false;
    }
    EXPECT_EQ(accepted, c["valid"].get<bool>()) << setting << " = " << value;
  }
}

}  // namespace
