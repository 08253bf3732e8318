#pragma once

#include <string>

namespace tovren::git {

// The system's text for `error`, for example "No such file or directory (os error 2)".
std::string osErrorText(int error);

}  // namespace tovren::git
