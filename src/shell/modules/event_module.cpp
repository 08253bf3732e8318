/*
 * Lets pages subscribe callbacks to named events, unsubscribe them and raise events, either for
 * every listener or for one window's, by passing each call on to App. Every handled command
 * resolves with null once App has taken it.
 */
#include "shell/app.h"
#include "shell/modules/arguments.h"
#include "shell/modules/modules.h"

#include <stdexcept>

namespace tovren::shell::modules {

namespace {

// The handler id must be an integer, so a string or a fraction fails the call as missing.
std::int64_t requireCallback(const Json& args) {
  const auto found = args.find("handler");
  if (found == args.end() || !found->is_number_integer()) throw std::runtime_error("missing callback id handler");
  return found->get<std::int64_t>();
}

// Each listening page callback gets the payloads of its event from the host.
class EventModule final : public Module {
 public:
  std::vector<std::string> commands() const override { return {"listen", "unlisten", "emit", "emit_to"}; }

  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override {
    if (command == "listen") {
      context.app.listen(context.windowLabel, requireString(args, "event"), requireCallback(args));
    } else if (command == "unlisten") {
      context.app.listeners().remove(context.windowLabel, requireString(args, "event"), requireCallback(args));
    } else if (command == "emit") {
      // A missing payload is sent as null.
      context.app.emit(requireString(args, "event"), args.value("payload", Json()));
    } else if (command == "emit_to") {
      // target may be a label string or an object with a label. Anything else, or no target, gives
      // an empty label, and App::emitTo decides what that means.
      const Json& target = args.value("target", Json());
      const std::string label = target.is_string()   ? target.get<std::string>()
                                : target.is_object() ? target.value("label", std::string())
                                                     : std::string();
      context.app.emitTo(label, requireString(args, "event"), args.value("payload", Json()));
    } else {
      return false;
    }
    reply->resolve(Json());
    return true;
  }
};

}  // namespace

std::unique_ptr<Module> event() { return std::make_unique<EventModule>(); }

}  // namespace tovren::shell::modules
