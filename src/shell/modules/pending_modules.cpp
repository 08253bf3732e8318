#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

// Placeholder until second-launch hand-over lands: single-instance does nothing yet and never calls back.
class CommandlessModule final : public Module {
 public:
  std::vector<std::string> commands() const override { return {}; }
  bool handle(std::string_view, const Json&, const ReplyPtr&, CallContext&) override { return false; }
};

}  // namespace

std::unique_ptr<Module> singleInstance(SecondInstanceCallback) { return std::make_unique<CommandlessModule>(); }

}  // namespace tovren::shell::modules
