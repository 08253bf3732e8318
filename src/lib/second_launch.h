#pragma once

#include "shell/app.h"

#include <string>
#include <vector>

namespace tovren::lib {

// A later launch of the program handed over its arguments and working folder.
void on_second_instance(shell::App& app, const std::vector<std::string>& arguments, const std::string& workingFolder);

}  // namespace tovren::lib
