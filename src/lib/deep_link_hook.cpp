#include "lib/deep_link_hook.h"

namespace tovren::lib {

std::optional<std::string> register_deep_link_schemes(shell::App&) { return std::nullopt; }

}  // namespace tovren::lib
