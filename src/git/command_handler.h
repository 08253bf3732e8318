#pragma once

#include "shell/module.h"

#include <string_view>

namespace tovren::git {

// The system's own native commands; answers false for a name it does not know.
bool command_handler(std::string_view name, const shell::Json& args, const shell::ReplyPtr& reply);

}  // namespace tovren::git
