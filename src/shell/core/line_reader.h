#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovren::shell {

// Reads a text file a batch of lines at a time, so a large file never has to
// be held whole. Lines come without their "\n" or "\r\n"; each must be UTF-8.
class LineReader {
 public:
  // Throws when the file cannot be opened; it is reached as file_operations.h says.
  explicit LineReader(std::string path);

  // Up to `maxLines` further lines; nothing once the file is read to its end.
  // Throws on a read error or a line that is not UTF-8. Safe to call from
  // several threads; the calls take turns.
  std::optional<std::vector<std::string>> next(std::size_t maxLines);

 private:
  std::string path_;
  std::mutex mutex_;
  struct Close {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Close> file_;
};

}  // namespace tovren::shell
