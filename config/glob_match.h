#pragma once

#include <string_view>

namespace tovren::config {

// Whole-text match where "*" stands for any run of bytes (also none) and "?"
// for exactly one byte; every other byte matches itself.
bool globMatch(std::string_view pattern, std::string_view text);

}  // namespace tovren::config
