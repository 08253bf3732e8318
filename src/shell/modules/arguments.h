#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "shell/module.h"

// Reading a command's argument record. A missing or mistyped argument throws,
// and the shell rejects the call with the text before the command does anything.
namespace tovren::shell::modules {

inline const std::string& requireString(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_string())
    throw std::runtime_error(std::string("missing string argument ") + key);
  return found->get_ref<const std::string&>();
}

// Absent or null counts as not given.
inline std::optional<std::string> optionalString(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::runtime_error(std::string("argument ") + key + " must be a string");
  return found->get<std::string>();
}

// Absent or null counts as false.
inline bool optionalBool(const Json& args, const char* key) {
  const auto found = args.find(key);
  if (found == args.end() || found->is_null()) return false;
  if (!found->is_boolean()) throw std::runtime_error(std::string("argument ") + key + " must be a boolean");
  return found->get<bool>();
}

}  // namespace tovren::shell::modules
