#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

// A registered module whose commands are not offered yet.
class CommandlessModule final : public Module {
 public:
  bool handle(std::string_view, const Json&, const ReplyPtr&, CallContext&) override { return false; }
};

}  // namespace

std::unique_ptr<Module> singleInstance(SecondInstanceCallback) { return std::make_unique<CommandlessModule>(); }

}  // namespace tovren::shell::modules
