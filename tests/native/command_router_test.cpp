/*
 * Exercises the bridge between the page and the native shell. parseBridgeText turns posted text
 * into JSON. readBridgeMessage checks that JSON's shape and run key and yields either a BridgeCall
 * or a refusal string. CommandRouter then decides whether a module, the handler or a Refusal
 * answers each command. newRunKey is checked for form and freshness, and ListenerTable for its
 * per-window, per-event callback sets. Every refusal is compared as exact text, so rewording a
 * message breaks these tests.
 */
#include "shell/core/command_router.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "shell/core/listener_table.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace tovren::shell;

// The run key for every message below. The wrong and shorter keys are built from it by replacing
// or dropping its first character, so each differs from it by one character.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Reduces a read result to its refusal text, or to an empty string when a BridgeCall came back, so
// each table row compares a single string.
std::string refusalOf(const std::variant<BridgeCall, std::string>& read) {
  const auto* refusal = std::get_if<std::string>(&read);
  return refusal ? *refusal : "";
}

// The rows show the order of checks. A non-object is refused before any key is looked at. A
// missing, different or non-text key is refused with one message before the command is examined. A
// bad command name comes before bad arguments. The arguments refusal names the command it came
// with.
TEST(BridgeMessage, RefusesMalformedMessagesAndMissingOrWrongKeys) {
  const std::string notOurs = "bridge message refused: it does not come from this window's own page";
  const struct {
    const char* what;
    Json message;
    std::string refusal;
  } cases[] = {
      {"not an object", Json::array({"plugin:fs|read_dir"}), "invalid bridge message: expected an object {cmd, args}"},
      {"null", Json(), "invalid bridge message: expected an object {cmd, args}"},
      {"no key", {{"cmd", "git_status"}, {"args", Json::object()}}, notOurs},
      {"a wrong key", {{"key", std::string(kKey).replace(0, 1, "f")}, {"cmd", "git_status"}}, notOurs},
      {"a shorter key", {{"key", std::string(kKey).substr(1)}, {"cmd", "git_status"}}, notOurs},
      {"an empty key", {{"key", ""}, {"cmd", "git_status"}}, notOurs},
      {"a key that is not text", {{"key", 1}, {"cmd", "git_status"}}, notOurs},
      {"no command", {{"key", kKey}, {"args", Json::object()}}, "invalid bridge message: missing command name"},
      {"an empty command", {{"key", kKey}, {"cmd", ""}}, "invalid bridge message: missing command name"},
      {"a command that is not text", {{"key", kKey}, {"cmd", 7}}, "invalid bridge message: missing command name"},
      {"arguments that are a list",
       {{"key", kKey}, {"cmd", "plugin:fs|remove"}, {"args", Json::array()}},
       "invalid bridge message: arguments of plugin:fs|remove must be an object"},
  };
  // The row's description is streamed after the assertion, so a failure names the row that broke.
  for (const auto& c : cases) EXPECT_EQ(refusalOf(readBridgeMessage(c.message, kKey)), c.refusal) << c.what;
}

// The escaped-backslash row holds a literal backslash followed by "ud800", not an escape, so it
// must parse. The lone surrogates sit mid-string, alone, inside an array and in an object key, and
// each must be refused.
TEST(BridgeText, ParsesJsonTextAndRefusesLoneSurrogates) {
  const std::string surrogate = "invalid bridge message: a string holds a lone surrogate";
  const std::string notJson = "invalid bridge message: expected an object {cmd, args}";
  const struct {
    const char* what;
    std::string text;
    std::string refusal;  // empty: parsed
  } cases[] = {
      {"a record", R"({"cmd":"git_status","args":{"repo":"/r"}})", ""},
      {"a surrogate pair", R"({"cmd":"x","args":{"p":"\ud83d\ude00"}})", ""},
      {"an escaped backslash before a u", R"({"cmd":"x","args":{"p":"\\ud800"}})", ""},
      {"a lone high surrogate", R"({"cmd":"x","args":{"p":"a\ud800b"}})", surrogate},
      {"a lone low surrogate", R"({"cmd":"x","args":{"p":"\udc00"}})", surrogate},
      {"a high surrogate at the end", R"({"cmd":"x","args":{"p":["\udbff"]}})", surrogate},
      {"a lone surrogate in a key", R"({"cmd":"x","args":{"\ud800":1}})", surrogate},
      {"no JSON", "{cmd: x}", notJson},
      {"an empty text", "", notJson},
  };
  // An accepted text leaves no string alternative, so the empty expected text in the table marks
  // success.
  for (const auto& c : cases) {
    const auto parsed = parseBridgeText(c.text);
    const auto* refusal = std::get_if<std::string>(&parsed);
    EXPECT_EQ(refusal ? *refusal : "", c.refusal) << c.what;
  }
  // Our start script posts text; any other value was posted by something else.
  EXPECT_EQ(std::get<std::string>(parseBridgeText(std::nullopt)),
            "bridge message refused: it does not come from this window's own page");
  // The parsed value keeps member order, so "b" still precedes "a" when dumped back out.
  EXPECT_EQ(std::get<Json>(parseBridgeText(R"({"b":1,"a":2})")).dump(), R"({"b":1,"a":2})");
}

// Here the message key and the run key are both empty and therefore equal, yet the message is
// still refused: an empty run key lets nothing through.
TEST(BridgeMessage, AnEmptyRunKeyAdmitsNothing) {
  EXPECT_NE(refusalOf(readBridgeMessage({{"key", ""}, {"cmd", "git_status"}}, "")), "");
}

TEST(BridgeMessage, ReadsCommandAndArguments) {
  // Three argument shapes: absent, empty object and a filled object. Absent arguments read back as
  // an empty object, and the others come back unchanged.
  for (const Json& args : {Json(), Json::object(), Json{{"path", "/home/u/a.txt"}}}) {
    Json message{{"key", kKey}, {"cmd", "plugin:fs|read_text_file"}};
    if (!args.is_null()) message["args"] = args;
    const auto read = readBridgeMessage(message, kKey);
    // ASSERT stops the iteration before std::get below could throw on a refusal, and it prints
    // that refusal.
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(read)) << refusalOf(read);
    const BridgeCall& call = std::get<BridgeCall>(read);
    EXPECT_EQ(call.command, "plugin:fs|read_text_file");
    EXPECT_EQ(call.args, args.is_null() ? Json::object() : args);
  }
}

// A key is 64 lowercase hex characters, and two successive calls give different keys.
TEST(RunKey, IsFreshEveryTime) {
  const std::string first = newRunKey();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, newRunKey());
}

// Flattens a Route into one line so a table can state the expected route as text. Module calls
// carry their module and command, which the router split off the "plugin:" name.
std::string describe(const Route& route) {
  if (const auto* call = std::get_if<ModuleCall>(&route)) return "module " + call->module + " " + call->command;
  if (std::holds_alternative<HandlerCall>(route)) return "handler";
  return "refused: " + std::get<Refusal>(route).message;
}

// The router gets default grants and a module table that answers fs read_text_file and remove, and
// window close. The rows show three checks in order: origin and window, then the grant, then
// whether a module answers. For example, plugin:fs|mkdir passes the grant but fs lists no mkdir,
// so it is "not found". A plain command from the main window's own page always goes to the
// handler, even an unknown one.
TEST(CommandRouter, RoutesGrantedModuleCommandsAndRefusesTheRest) {
  const tovren::config::AccessGrants grants;
  const CommandRouter router(grants, {{"fs", {"read_text_file", "remove"}}, {"window", {"close"}}});
  const struct {
    const char* command;
    const char* window;
    bool ownOrigin;
    std::string route;
  } cases[] = {
      {"plugin:fs|read_text_file", "main", true, "module fs read_text_file"},
      {"plugin:window|close", "main", true, "module window close"},
      {"git_status", "main", true, "handler"},
      {"no_such_command", "main", true, "handler"},  // the handler reports it as not handled
      // From any other page or window, nothing.
      {"plugin:fs|read_text_file", "main", false, "refused: Command plugin:fs|read_text_file not allowed by ACL"},
      {"plugin:fs|read_text_file", "other", true, "refused: Command plugin:fs|read_text_file not allowed by ACL"},
      {"git_status", "main", false, "refused: Command git_status not allowed from this page"},
      // Not granted, whether or not some module would answer it.
      {"plugin:window|set_size", "main", true, "refused: Command plugin:window|set_size not allowed by ACL"},
      {"plugin:shell|execute", "main", true, "refused: Command plugin:shell|execute not allowed by ACL"},
      {"plugin:fs", "main", true, "refused: Command plugin:fs not allowed by ACL"},
      // Granted but answered by no module.
      {"plugin:fs|mkdir", "main", true, "refused: Command plugin:fs|mkdir not found"},
      {"plugin:tray|new", "main", true, "refused: Command plugin:tray|new not found"},
  };
  // Each row is routed on its own; the router is const, so no row can affect another.
  for (const auto& c : cases)
    EXPECT_EQ(describe(router.route(c.command, c.window, c.ownOrigin)), c.route) << c.command << " " << c.window;
}

// Callback ids are kept per window and event as a set, so listening returns them sorted and
// without duplicates. Removing an id, event or window that is absent changes nothing. clear
// empties every event of one window and leaves other windows alone.
TEST(ListenerTable, KeepsCallbacksPerWindowAndEvent) {
  ListenerTable table;
  table.add("main", "deep-link://new-url", 3);
  table.add("main", "deep-link://new-url", 1);
  table.add("main", "other", 2);
  table.add("second", "deep-link://new-url", 9);
  EXPECT_EQ(table.listening("main", "deep-link://new-url"), (std::set<std::int64_t>{1, 3}));
  table.remove("main", "deep-link://new-url", 3);
  table.remove("main", "deep-link://new-url", 42);  // never added
  table.remove("none", "other", 2);
  EXPECT_EQ(table.listening("main", "deep-link://new-url"), (std::set<std::int64_t>{1}));
  table.clear("main");  // a new page starts with no callbacks
  EXPECT_TRUE(table.listening("main", "deep-link://new-url").empty());
  EXPECT_TRUE(table.listening("main", "other").empty());
  EXPECT_EQ(table.listening("second", "deep-link://new-url"), (std::set<std::int64_t>{9}));
}

}  // namespace
