#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovren::shell {

// A failure of disk work, with a text that names the path, for example
// "cannot read /home/u/a.txt: No such file or directory".
class FileError : public std::runtime_error {
 public:
  FileError(std::string_view action, const std::string& path, std::string description, std::optional<int> code);
  // What went wrong without the path, for example "No such file or directory".
  const std::string& description() const { return description_; }
  // The errno behind it, when the system gave one.
  std::optional<int> code() const { return code_; }

 private:
  std::string description_;
  std::optional<int> code_;
};

// A symbolic link where the path was to have none: what a check looked at has
// been swapped since. The work is refused rather than led elsewhere.
class LinkOnPath : public FileError {
 public:
  LinkOnPath(std::string_view action, const std::string& path);
};

[[noreturn]] void throwFileError(std::string_view action, const std::string& path, int error);

}  // namespace tovren::shell
