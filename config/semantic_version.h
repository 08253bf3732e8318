#pragma once

#include <string>
#include <string_view>

namespace tovren::config {

// A release version without pre-release or build part.
struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;

  std::string text() const;  // "major.minor.patch"
};

// Parses "major.minor.patch" (decimal, no leading zeros); throws
// std::invalid_argument for anything else.
SemanticVersion parseSemanticVersion(std::string_view text);

}  // namespace tovren::config
