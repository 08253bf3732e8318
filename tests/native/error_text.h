#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace tovren::testing {

// The text `operation` fails with, or "(no error)".
inline std::string errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace tovren::testing
