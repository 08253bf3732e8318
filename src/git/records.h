#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/module.h"

namespace tovren::git {

struct GitFileStatus {
  std::string path;
  std::string status;  // one letter: "M", "A", "D", "R" or "?"
  bool staged = false;
  std::uint32_t added = 0;
  std::uint32_t removed = 0;
};

struct GitStatus {
  std::string branch;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<GitFileStatus> files;
};

struct FileDiff {
  std::string path;
  std::string head;
  std::string working;
  bool unreadable = false;  // the file is on disk, but its text could not be read: `working` is empty
};

struct GitResult {
  bool ok = false;
  std::optional<std::string> hash;
  std::optional<std::string> error;
};

// Keys in a fixed order; an absent optional key is left out, never null.
shell::Json serialize_git_status(const GitStatus& status);
shell::Json serialize_file_diff(const FileDiff& diff);
shell::Json serialize_git_result(const GitResult& result);

}  // namespace tovren::git
