#pragma once

#include "shell/app.h"

#include <optional>
#include <string>

namespace tovren::lib {

// Start-up hook: registers the configured link schemes for the current user. Never fails.
std::optional<std::string> register_deep_link_schemes(shell::App& app);

}  // namespace tovren::lib
