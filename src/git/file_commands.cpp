#include "git/file_commands.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

#include "git/os_error.h"
#include "shell/core/file_operations.h"

namespace tovren::git {

namespace {

constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// A relative path is taken from the host's current folder.
std::string absolute(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::unique_ptr<char, decltype(&g_free)> current(g_get_current_dir(), &g_free);
  return std::string(current.get()) + "/" + path;
}

std::string errorText(const shell::FileError& error) {
  return error.code() ? osErrorText(*error.code()) : error.description();
}

// Runs `work` on the real path of `path` when the scope admits it; throws the rejection otherwise.
template <typename Work>
decltype(auto) withinScope(const shell::FsScope& scope, const std::string& path, Work&& work) {
  // The system call would stop at the NUL and act on a shorter path.
  if (holdsNul(path)) throw std::runtime_error("the path contains a NUL character");
  try {
    return scope.within(absolute(path), work);
  } catch (const shell::FileError& error) {
    throw std::runtime_error(errorText(error));
  }
}

std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool climbs(const std::string& relative) {
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    if (relative.compare(start, slash - start, "..") == 0) return true;
    start = slash + 1;
  }
  return false;
}

bool isInside(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.size() > 1;
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The text of `entry`, a path below the real `folder`, where it leads to a regular file of
// strict UTF-8 inside both `folder` and the scope.
std::optional<std::string> readInside(const shell::FsScope& scope, const std::string& folder,
                                      const std::string& entry) {
  const std::optional<std::string> file = realPath(entry);
  if (!file || !isInside(*file, folder) || !scope.allows(*file)) return std::nullopt;
  try {
    std::string bytes = shell::readRegularFile(*file);
    if (shell::isStrictUtf8(bytes)) return bytes;
  } catch (const shell::FileError&) {
  }
  return std::nullopt;
}

// Whether anything is at `path`, a link that leads nowhere included. Only the entry is looked at,
// never read: that needs no scope.
bool isPresent(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace

std::string read_file(const shell::FsScope& scope, const std::string& path) {
  std::string bytes = withinScope(scope, path, [](const std::string& full) { return shell::readRegularFile(full); });
  if (!shell::isStrictUtf8(bytes)) throw std::runtime_error(kInvalidUtf8);
  return bytes;
}

void write_file(const shell::FsScope& scope, const std::string& path, const std::string& contents) {
  withinScope(scope, path, [&](const std::string& full) { shell::writeFileAtomically(full, contents); });
}

std::optional<std::string> readWorkingFile(const shell::FsScope& scope, const std::string& top,
                                           const std::string& path) {
  if (path.empty() || path.starts_with('/') || holdsNul(path) || holdsNul(top) || climbs(path)) return std::nullopt;
  const std::optional<std::string> folder = realPath(absolute(top));
  if (!folder) return std::nullopt;
  const std::string entry = *folder + "/" + path;
  if (std::optional<std::string> text = readInside(scope, *folder, entry)) return text;
  if (!isPresent(entry)) return std::string();
  return std::nullopt;
}

}  // namespace tovren::git
