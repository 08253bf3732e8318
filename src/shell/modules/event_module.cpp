#include "shell/app.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

const std::string& requireString(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_string()) throw std::runtime_error(std::string("missing string argument ") + key);
  return found->get_ref<const std::string&>();
}

// Page listeners are kept by the page's bridge; the host raises every event in every page.
class EventModule final : public Module {
 public:
  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override {
    if (command == "listen") {
      requireString(args, "event");
      reply->resolve(args.value("handler", Json()));
    } else if (command == "unlisten") {
      requireString(args, "event");
      reply->resolve(Json());
    } else if (command == "emit") {
      context.app.emit(requireString(args, "event"), args.value("payload", Json()));
      reply->resolve(Json());
    } else if (command == "emit_to") {
      const Json& target = args.value("target", Json());
      const std::string label = target.is_string() ? target.get<std::string>()
                                : target.is_object() ? target.value("label", std::string()) : std::string();
      context.app.emitTo(label, requireString(args, "event"), args.value("payload", Json()));
      reply->resolve(Json());
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<Module> event() { return std::make_unique<EventModule>(); }

}  // namespace tovren::shell::modules
