/*
 * Guards the page-to-host bridge. Each run gets a random hex key that the start script carries in
 * every message. Posted text is parsed as JSON and checked for that key, a command name and object
 * arguments. The router then sends the call to a module or to the system's command handler, or
 * answers with a refusal. Module commands must pass the access grants for the calling window and
 * be listed by a named module, while other commands need only the page's own origin.
 */
#include "shell/core/command_router.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace tovren::shell {

namespace {

constexpr std::string_view kModulePrefix = "plugin:";
constexpr std::string_view kNotFromOwnPage = "bridge message refused: it does not come from this window's own page";

// Compares every byte, so the time taken tells nothing about how much of the key matched.
bool sameKey(std::string_view given, std::string_view expected) {
  // Unequal lengths return at once, so only the length can show in the timing; equal lengths OR
  // every byte difference together before the single check.
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

}  // namespace

std::string newRunKey() {
  unsigned char bytes[32];
  // getrandom may fill fewer bytes than asked or be interrupted, so the loop resumes from the
  // filled count until all 32 bytes are set; any other error throws.
  for (std::size_t filled = 0; filled < sizeof bytes;) {
    const ssize_t count = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot make the bridge key: no random source");
    }
    filled += static_cast<std::size_t>(count);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  // Each byte becomes two lower-case hex digits, high nibble first, so the key is always 64
  // characters long.
  for (const unsigned char byte : bytes) {
    key += kHex[byte >> 4];
    key += kHex[byte & 15];
  }
  return key;
}

std::variant<nlohmann::ordered_json, std::string> parseBridgeText(std::optional<std::string_view> text) {
  // No text means that a non-string value was posted, which is answered like a message from
  // another page.
  if (!text) return std::string(kNotFromOwnPage);
  try {
    return nlohmann::ordered_json::parse(*text);
  } catch (const nlohmann::ordered_json::parse_error& error) {
    // The parser names the surrogate rule it found broken; nothing else about a string escape does.
    if (std::string_view(error.what()).find("surrogate") != std::string_view::npos)
      return std::string("invalid bridge message: a string holds a lone surrogate");
    return std::string("invalid bridge message: expected an object {cmd, args}");
  }
}

std::variant<BridgeCall, std::string> readBridgeMessage(const nlohmann::ordered_json& message,
                                                        std::string_view runKey) {
  if (!message.is_object()) return std::string("invalid bridge message: expected an object {cmd, args}");
  const auto key = message.find("key");
  // An empty run key refuses every message, so nothing passes until a key has been set.
  if (runKey.empty() || key == message.end() || !key->is_string() ||
      !sameKey(key->get_ref<const std::string&>(), runKey))
    return std::string(kNotFromOwnPage);
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return std::string("invalid bridge message: missing command name");
  BridgeCall call{cmd->get<std::string>(), nlohmann::ordered_json::object()};
  // A missing or null args becomes an empty object, which keeps BridgeCall::args an object in
  // every accepted call.
  if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return "invalid bridge message: arguments of " + call.command + " must be an object";
    call.args = *args;
  }
  return call;
}

// Only a pointer to the grants is kept, so the grants must outlive the router.
CommandRouter::CommandRouter(const config::AccessGrants& grants, HandledCommands handled)
    : grants_(&grants), handled_(std::move(handled)) {}

Route CommandRouter::route(std::string_view command, std::string_view windowLabel, bool ownOrigin) const {
  if (!command.starts_with(kModulePrefix)) {
    if (!ownOrigin) return Refusal{"Command " + std::string(command) + " not allowed from this page"};
    return HandlerCall{};
  }
  // Grants are checked before the module lookup, so a command without a grant gets the not-allowed
  // text even when no module answers it.
  if (!grants_->allowsCommand(command, windowLabel, ownOrigin))
    return Refusal{config::AccessGrants::notAllowedMessage(command)};
  // Example: plugin:fs|read gives the key fs|read, the bar at index 2, the module fs and the name
  // read; a key without '|' is not found.
  const std::string_view key = command.substr(kModulePrefix.size());
  const auto bar = key.find('|');
  const Refusal notFound{"Command " + std::string(command) + " not found"};
  if (bar == std::string_view::npos) return notFound;
  const auto module = handled_.find(key.substr(0, bar));
  if (module == handled_.end()) return notFound;
  const std::string_view name = key.substr(bar + 1);
  if (std::find(module->second.begin(), module->second.end(), name) == module->second.end()) return notFound;
  return ModuleCall{module->first, std::string(name)};
}

std::vector<std::string> CommandRouter::handledKeys() const {
  std::vector<std::string> keys;
  // The map orders the modules by name, and each module's commands keep the order in which they
  // were listed.
  for (const auto& [module, commands] : handled_)
    for (const std::string& command : commands) keys.push_back(std::string(kModulePrefix) + module + "|" + command);
  return keys;
}

}  // namespace tovren::shell
