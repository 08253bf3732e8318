#include "shell/core/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tovren::shell {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen; answers errno or 0.
  int close() {
    const int status = ::close(fd_);
    fd_ = -1;
    return status == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A temporary file that is removed unless it was renamed into place.
struct TemporaryFile {
  std::string path;
  bool kept = false;
  ~TemporaryFile() {
    if (!kept) ::unlink(path.c_str());
  }
};

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

template <typename Bytes>
Bytes readAll(const std::string& path, int flags = 0) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags));
  if (fd.get() < 0) throwFileError("cannot read", path, errno);
  if (flags & O_NONBLOCK) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwFileError("cannot read", path, errno);
    // A folder fails with its own error on the first read below.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      throw FileError("cannot read", path, "not a regular file", std::nullopt);
  }
  Bytes bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count == 0) return bytes;
    if (count < 0) {
      if (errno == EINTR) continue;
      throwFileError("cannot read", path, errno);
    }
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
}

void writeAll(int fd, std::string_view contents, const std::string& path) {
  while (!contents.empty()) {
    const ssize_t count = ::write(fd, contents.data(), contents.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throwFileError("cannot write", path, errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(count));
  }
}

std::string folderOf(const std::string& path) {
  std::unique_ptr<char, decltype(&g_free)> folder(g_path_get_dirname(path.c_str()), &g_free);
  return folder.get();
}

// Where a write of `path` lands: the file a symlink leads to, so the link stays.
std::string writeTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) throwFileError("cannot write", path, errno);
  return resolved.get();
}

// Overwrites the file where it is: not atomic (a crash midway leaves it cut short), but it keeps
// the file's owner, group and folder as they are. Only for what an atomic write cannot do.
void writeInPlace(const std::string& target, const std::string& path, std::string_view contents) {
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) throwFileError("cannot write", path, errno);
  writeAll(fd.get(), contents, path);
  if (::fsync(fd.get()) != 0) throwFileError("cannot write", path, errno);
  if (const int error = fd.close()) throwFileError("cannot write", path, error);
}

void syncFolder(const std::string& folder) {
  // Makes the rename itself durable; a folder that cannot be synced still holds the new file.
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

FileError::FileError(std::string_view action, const std::string& path, std::string description,
                     std::optional<int> code)
    : std::runtime_error(std::string(action) + " " + path + ": " + description),
      description_(std::move(description)),
      code_(code) {}

void throwFileError(std::string_view action, const std::string& path, int error) {
  throw FileError(action, path, g_strerror(error), error);
}

bool isStrictUtf8(std::string_view bytes) {
  // GLib's validator is strict but stops at NUL, so each run between NULs is checked on its own.
  for (;;) {
    const std::size_t nul = bytes.find('\0');
    const std::string_view run = bytes.substr(0, nul);
    if (!g_utf8_validate(run.data(), static_cast<gssize>(run.size()), nullptr)) return false;
    if (nul == std::string_view::npos) return true;
    bytes.remove_prefix(nul + 1);
  }
}

void requireUtf8(std::string_view bytes, const std::string& path) {
  if (!isStrictUtf8(bytes)) throw std::runtime_error("cannot read " + path + " as text: it is not valid UTF-8");
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) { return readAll<std::vector<std::uint8_t>>(path); }

std::string readTextFile(const std::string& path) {
  std::string text = readAll<std::string>(path);
  requireUtf8(text, path);
  return text;
}

std::string readRegularFile(const std::string& path) { return readAll<std::string>(path, O_NONBLOCK | O_NOCTTY); }

void writeFileAtomically(const std::string& path, std::string_view contents) {
  const std::string target = writeTarget(path);
  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;
  if (!replacing && errno != ENOENT) throwFileError("cannot write", path, errno);
  if (replacing && S_ISDIR(existing.st_mode)) throwFileError("cannot write", path, EISDIR);
  // Renaming over a file needs only the folder's permission; a write-protected file stays protected.
  if (replacing && ::access(target.c_str(), W_OK) != 0) throwFileError("cannot write", path, errno);

  const std::string folder = folderOf(target);
  // A writable file in a folder we may not add to can only be written where it is.
  if (replacing && ::access(folder.c_str(), W_OK) != 0) return writeInPlace(target, path, contents);
  TemporaryFile temporary{folder + "/.tovren-write-XXXXXX"};
  // A new file gets the usual permissions (0666 less the umask); a replaced one its own below.
  FileDescriptor fd(g_mkstemp_full(temporary.path.data(), O_WRONLY | O_CLOEXEC, replacing ? 0600 : 0666));
  if (fd.get() < 0) {
    temporary.kept = true;  // nothing was created
    throwFileError("cannot write", path, errno);
  }
  if (replacing) {
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) throwFileError("cannot write", path, errno);
    // Only a privileged process may give a file to another owner (or to a group it is not in).
    // A replacement that cannot keep them would hand the file to us, so it is written in place.
    if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
      if (errno != EPERM) throwFileError("cannot write", path, errno);
      return writeInPlace(target, path, contents);
    }
  }
  writeAll(fd.get(), contents, path);
  if (::fsync(fd.get()) != 0) throwFileError("cannot write", path, errno);
  if (const int error = fd.close()) throwFileError("cannot write", path, error);
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) throwFileError("cannot write", path, errno);
  temporary.kept = true;
  syncFolder(folder);
}

std::vector<DirEntry> readDirectory(const std::string& path) {
  std::unique_ptr<DIR, CloseFolder> folder(::opendir(path.c_str()));
  if (!folder) throwFileError("cannot list", path, errno);
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder.get());
    if (!entry) {
      if (errno != 0) throwFileError("cannot list", path, errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The page holds names as text: a name that is not UTF-8 would reach it with replacement
    // characters, and that spelling names no file, so the entry could be neither read nor removed.
    if (!isStrictUtf8(name)) continue;
    const std::string full = path + (path.ends_with('/') ? "" : "/") + name;
    DirEntry listed{.name = name};
    struct stat info {};
    if (::lstat(full.c_str(), &info) == 0) listed.isSymlink = S_ISLNK(info.st_mode);
    // A dangling link leads nowhere: neither a file nor a folder.
    if (::stat(full.c_str(), &info) == 0) {
      listed.isFile = S_ISREG(info.st_mode);
      listed.isDirectory = S_ISDIR(info.st_mode);
    }
    entries.push_back(std::move(listed));
  }
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

void removePath(const std::string& path) {
  if (::remove(path.c_str()) != 0) throwFileError("cannot remove", path, errno);
}

bool pathExists(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  throwFileError("cannot check", path, errno);
}

void makeDirectory(const std::string& path, bool recursive) {
  const int status = recursive ? g_mkdir_with_parents(path.c_str(), 0777) : ::mkdir(path.c_str(), 0777);
  if (status != 0) throwFileError("cannot create folder", path, errno);
}

}  // namespace tovren::shell
