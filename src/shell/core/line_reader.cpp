/*
 * Opens the file by walking its folders without following links, wraps the descriptor in a stdio
 * stream, and serves it in batches: each next call, under the mutex, reads up to maxLines lines
 * with getline, strips the ending, checks UTF-8, and answers nothing when no line was read.
 */
#include "shell/core/line_reader.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>

#include "shell/core/file_operations.h"
#include "shell/core/path_walk.h"

namespace tovren::shell {

namespace {

// getline's own buffer, which it grows as it needs.
struct LineBuffer {
  char* data = nullptr;
  std::size_t capacity = 0;
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(data); }
};

}  // namespace

LineReader::LineReader(std::string path) : path_(std::move(path)) {
  UniqueFd fd = openWalked(walkToEntry(path_, "cannot read"), O_RDONLY, "cannot read", path_);
  file_.reset(::fdopen(fd.get(), "rb"));
  if (!file_) throwFileError("cannot read", path_, errno);
  // Released only after fdopen succeeded, so a failed fdopen still closes the descriptor through
  // UniqueFd, and a successful one is closed only by fclose.
  fd.release();  // the stream owns it now
}

std::optional<std::vector<std::string>> LineReader::next(std::size_t maxLines) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  LineBuffer buffer;
  while (lines.size() < maxLines) {
    errno = 0;
    const ssize_t length = ::getline(&buffer.data, &buffer.capacity, file_.get());
    if (length < 0) {
      if (std::ferror(file_.get())) throwFileError("cannot read", path_, errno);
      break;
    }
    std::string line(buffer.data, static_cast<std::size_t>(length));
    if (line.ends_with('\n')) line.pop_back();
    if (line.ends_with('\r')) line.pop_back();
    requireUtf8(line, path_);
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return std::nullopt;
  return lines;
}

}  // namespace tovren::shell
