#pragma once

#include "shell/app.h"

#include <optional>
#include <string>

namespace tovren::lib {

// Placeholder until link-scheme registration lands: the start-up hook registers nothing yet.
std::optional<std::string> register_deep_link_schemes(shell::App& app);

}  // namespace tovren::lib
