#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/access_grants.h"

namespace tovren::shell {

// One call as the page's bridge posts it: {cmd, args} and the run's key.
struct BridgeCall {
  std::string command;              // "plugin:<module>|<command>" or one of the system's own commands
  nlohmann::ordered_json args;      // always an object
};

// A posted message parsed from its JSON text, or the refusal text. Our start
// script posts text (nothing: some other value was posted, so it came from
// elsewhere). JSON.stringify writes a lone surrogate as an escape that no UTF-8
// text can hold: such a message is refused rather than repaired.
std::variant<nlohmann::ordered_json, std::string> parseBridgeText(std::optional<std::string_view> text);

// Reads a posted message. Only our start script knows `runKey`, so a message
// without it comes from some other frame or page and is refused: the answer
// is then the rejection text.
std::variant<BridgeCall, std::string> readBridgeMessage(const nlohmann::ordered_json& message,
                                                        std::string_view runKey);

// A fresh secret for one run of the program: 32 random bytes as hex.
std::string newRunKey();

// Where an accepted call goes.
struct ModuleCall {
  std::string module;
  std::string command;
};
struct HandlerCall {};  // the system's own command handler
struct Refusal {
  std::string message;
};
using Route = std::variant<ModuleCall, HandlerCall, Refusal>;

// The commands each module answers, by module name.
using HandledCommands = std::map<std::string, std::vector<std::string>, std::less<>>;

// Decides where a command goes: a module command needs a grant for the calling
// window and a page of our own origin, and a module that answers it; any other
// name goes to the system's command handler, from our own origin only.
class CommandRouter {
 public:
  CommandRouter(const config::AccessGrants& grants, HandledCommands handled);

  Route route(std::string_view command, std::string_view windowLabel, bool ownOrigin) const;

  // Every "plugin:<module>|<command>" some module answers.
  std::vector<std::string> handledKeys() const;

 private:
  const config::AccessGrants* grants_;
  HandledCommands handled_;
};

}  // namespace tovren::shell
