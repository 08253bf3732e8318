/*
 * Checks the built-in AccessGrants table and the glob matching beneath it. The table must hold
 * exactly the listed module commands, each key "plugin:<module>|<command>", granted only to the
 * window "main" and only for our own origin. The tests check the commands the interface calls, the
 * limit on window-changing verbs, exact-match refusals, the refusal message, and the fs and opener
 * scopes. The last test checks globMatch with star and question-mark patterns.
 */
#include "config/access_grants.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/glob_match.h"

namespace {

using tovren::config::AccessGrants;
using tovren::config::globMatch;

// The key is assumed to start with "plugin:" (7 characters). For "plugin:window|close" the bar is
// at 13, so substr(7, 6) gives "window".
std::string moduleOf(const std::string& key) {
  const std::size_t bar = key.find('|');
  return key.substr(7, bar - 7);  // after "plugin:"
}

// If there is no '|', npos+1 wraps to 0 and the whole key comes back.
std::string commandOf(const std::string& key) { return key.substr(key.find('|') + 1); }

TEST(AccessGrants, GrantsExactlyTheTableOfModuleCommands) {
  const AccessGrants grants;
  std::map<std::string, int> perModule;
  std::set<std::string> keys;
  for (const auto& grant : grants.commands()) {
    EXPECT_TRUE(grant.key.starts_with("plugin:")) << grant.key;
    EXPECT_EQ(grant.windowPattern, "main") << grant.key;
    EXPECT_TRUE(grant.ownOriginOnly) << grant.key;
    EXPECT_TRUE(keys.insert(grant.key).second) << "granted twice: " << grant.key;
    ++perModule[moduleOf(grant.key)];
  }
  // The per-module counts below add up to 8+4+5+22+8+1+12+4+32+1+4+10+2 = 113, the same as the
  // number of unique keys.
  EXPECT_EQ(keys.size(), 113u);
  const std::map<std::string, int> expected = {
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 32}, {"deep-link", 1},
      {"dialog", 4},    {"fs", 10},    {"opener", 2},
  };
  EXPECT_EQ(perModule, expected);
}

TEST(AccessGrants, CommandsTheInterfaceCallsAreGranted) {
  const AccessGrants grants;
  for (const char* key :
       {"plugin:event|listen", "plugin:window|close", "plugin:window|minimize",
        "plugin:window|toggle_maximize", "plugin:window|start_dragging",
        "plugin:window|internal_toggle_maximize", "plugin:deep-link|get_current",
        "plugin:dialog|confirm", "plugin:dialog|open", "plugin:dialog|save",
        "plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:fs|read_dir",
        "plugin:fs|remove", "plugin:fs|real_path", "plugin:opener|open_url", "plugin:app|name", "plugin:app|version"}) {
    EXPECT_TRUE(grants.allowsCommand(key, "main", true)) << key;
  }
}

// Only the title-bar actions may start with a changing verb. Any other window command must not
// begin with one: "is_maximized" passes, while a grant of "set_title" would fail.
TEST(AccessGrants, WindowModuleOnlyReadsBesidesTheTitleBarActions) {
  const std::set<std::string> actions = {"close", "minimize", "toggle_maximize", "start_dragging",
                                         "internal_toggle_maximize"};
  // Verbs of commands that would create, move, resize, show or hide a window.
  const std::vector<std::string> changing = {"set_",     "create",       "destroy",  "hide",
                                             "show",     "center",       "maximize", "unmaximize",
                                             "request_", "start_resize", "toggle_"};
  const AccessGrants grants;
  for (const auto& grant : grants.commands()) {
    if (moduleOf(grant.key) != "window") continue;
    const std::string command = commandOf(grant.key);
    if (actions.contains(command)) continue;
    for (const std::string& verb : changing) {
      EXPECT_FALSE(command.starts_with(verb)) << grant.key;
    }
  }
}

// Matching is exact on every part. A different letter case, a trailing space, a missing "plugin:"
// prefix, an empty key, another origin, or a window name that is only close to "main" ("main2",
// "Main", "") is refused.
TEST(AccessGrants, RefusesWhatNoGrantAllows) {
  const AccessGrants grants;
  struct Call {
    const char* key;
    const char* window;
    bool ownOrigin;
  };
  for (const Call& call : std::vector<Call>{
           {"plugin:window|set_size", "main", true},
           {"plugin:window|set_position", "main", true},
           {"plugin:window|create", "main", true},
           {"plugin:window|hide", "main", true},
           {"plugin:window|set_fullscreen", "main", true},
           {"plugin:window|start_resize_dragging", "main", true},
           {"plugin:fs|copy_file", "main", true},
           {"plugin:shell|execute", "main", true},
           {"plugin:window|Close", "main", true},
           {"window|close", "main", true},
           {"plugin:window|close ", "main", true},
           {"", "main", true},
           {"plugin:window|close", "main", false},
           {"plugin:fs|read_text_file", "main", false},
           {"plugin:window|close", "settings", true},
           {"plugin:window|close", "main2", true},
           {"plugin:window|close", "Main", true},
           {"plugin:window|close", "", true},
       }) {
    EXPECT_FALSE(grants.allowsCommand(call.key, call.window, call.ownOrigin))
        << call.key << " in " << call.window << (call.ownOrigin ? "" : " from another origin");
  }
}

TEST(AccessGrants, NotAllowedMessage) {
  EXPECT_EQ(AccessGrants::notAllowedMessage("plugin:window|set_size"),
            "Command plugin:window|set_size not allowed by ACL");
}

TEST(AccessGrants, ScopesAsData) {
  const AccessGrants grants;
  std::vector<std::string> fs;
  for (const auto& rule : grants.fsScope()) fs.push_back(rule.pattern);
  // The two rules cover the home directory itself and everything beneath it.
  EXPECT_EQ(fs, (std::vector<std::string>{"$HOME", "$HOME/**"}));
  std::vector<std::string> opener;
  for (const auto& rule : grants.openerScope()) opener.push_back(rule.pattern);
  EXPECT_EQ(opener, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
}

// Only the four opener schemes pass. Beyond the scope patterns, a URL holding a space, a newline
// or a NUL is refused too, although "*" alone matches any text.
TEST(AccessGrants, OpenerOpensMailPhoneAndWebLinksOnly) {
  const AccessGrants grants;
  struct Url {
    std::string url;
    bool allowed;
  };
  for (const Url& u : std::vector<Url>{
           {"https://tovren.app/login?state=1#x", true},
           {"http://example.com", true},
           {"mailto:someone@example.com", true},
           {"tel:+15550100", true},
           {"file:///etc/passwd", false},
           {"javascript:alert(1)", false},
           {"data:text/html,<script>x</script>", false},
           {"ftp://example.com/", false},
           {"tovren://auth?code=1", false},
           {"http:/example.com", false},
           {" https://example.com", false},
           {"https://example.com/a b", false},
           {"https://example.com/\n--flag", false},
           {std::string("https://example.com/\0x", 22), false},
           {"", false},
       }) {
    EXPECT_EQ(grants.openerAllows(u.url), u.allowed) << u.url;
  }
}

// "*" matches any run, even an empty one or one with "/" and ":", and "?" matches exactly one
// character. The many-star pattern against forty a's with no b must come out false.
TEST(GlobMatch, StarsAndQuestionMarks) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{
           {"main", "main", true},
           {"main", "mainx", false},
           {"main", "mai", false},
           {"*", "", true},
           {"*", "anything/at:all", true},
           {"m?in", "main", true},
           {"m?in", "min", false},
           {"a*b*c", "axxbyyc", true},
           {"a*b*c", "axxbyy", false},
           {"a*bc", "abcbc", true},
           {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
           {"?", "", false},
           {"", "", true},
           {"", "x", false},
       }) {
    EXPECT_EQ(globMatch(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

}  // namespace
