#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovren::shell {

// The blocking disk work behind the fs module. Each failure throws
// FileError with a text that names the path, for example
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

struct DirEntry {
  std::string name;
  bool isFile = false;       // of what the entry leads to, links followed
  bool isDirectory = false;  // likewise
  bool isSymlink = false;
};

[[noreturn]] void throwFileError(std::string_view action, const std::string& path, int error);

// Strict UTF-8: overlong forms, surrogates and code points above U+10FFFF are
// invalid; NUL characters are valid.
bool isStrictUtf8(std::string_view bytes);
// Throws unless `bytes` is strict UTF-8; text is never repaired silently.
void requireUtf8(std::string_view bytes, const std::string& path);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
std::string readTextFile(const std::string& path);
// All bytes of a regular file. It opens without blocking and refuses anything
// else, so a FIFO or a device cannot hold the caller for ever.
std::string readRegularFile(const std::string& path);

// Replaces the whole file so that it holds either the old or the new contents,
// never a mix: a temporary file in the same folder, flushed to disk, renamed
// over the old one. An existing file keeps its permissions, owner and group,
// and a symlink keeps leading to the file it names. Where that cannot be (a
// writable file in a folder we may not write, or an owner or group we may not
// give a file), the file is overwritten in place instead.
void writeFileAtomically(const std::string& path, std::string_view contents);

// The entries of a folder, sorted by name, "." and ".." left out, and so are
// names that are not UTF-8.
std::vector<DirEntry> readDirectory(const std::string& path);

// Removes a file, a symlink (not what it leads to) or an empty folder.
void removePath(const std::string& path);

bool pathExists(const std::string& path);

void makeDirectory(const std::string& path, bool recursive);

}  // namespace tovren::shell
