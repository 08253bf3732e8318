#include "shell/core/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>

#include "shell/core/path_walk.h"

namespace tovren::shell {

namespace {

constexpr int kTemporaryTries = 100;
constexpr const char* kNotRegular = "not a regular file";

// A temporary file beside the one it is to replace, removed unless it was renamed into place.
class TemporaryFile {
 public:
  // Creates it with `mode` (less the umask); throws FileError when the folder takes no new file.
  TemporaryFile(const WalkedEntry& target, mode_t mode, const std::string& path) : folder_(target.folder.get()) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
      std::string name = ".tovren-write-";
      for (int i = 0; i < 6; ++i) name += kLetters[g_random_int_range(0, sizeof kLetters - 1)];
      const int fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_ = UniqueFd(fd);
        name_ = std::move(name);
        return;
      }
      if (errno != EEXIST) throwFileError("cannot write", path, errno);
    }
    throwFileError("cannot write", path, EEXIST);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!kept_) ::unlinkat(folder_, name_.c_str(), 0);
  }

  int fd() const { return fd_.get(); }
  // Closes now, so that a failing close is seen; answers errno or 0.
  int close() {
    const int status = ::close(fd_.release());
    return status == 0 ? 0 : errno;
  }
  void renameOver(const WalkedEntry& target, const std::string& path) {
    if (::renameat(folder_, name_.c_str(), target.folder.get(), target.name.c_str()) != 0)
      throwFileError("cannot write", path, errno);
    kept_ = true;
  }

 private:
  int folder_;
  UniqueFd fd_;
  std::string name_;
  bool kept_ = false;
};

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

template <typename Bytes>
Bytes readAll(const std::string& path, int flags = 0, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  const UniqueFd fd = openWalked(walkToEntry(path, "cannot read"), O_RDONLY | flags, "cannot read", path);
  if (flags & O_NONBLOCK) {
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwFileError("cannot read", path, errno);
    // A folder fails with its own error on the first read below.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      throw FileError("cannot read", path, kNotRegular, std::nullopt);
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
    // Checked as it is read: a file may grow while it is.
    if (static_cast<std::size_t>(count) > limit - bytes.size())
      throw FileError("cannot read", path, "larger than " + std::to_string(limit) + " bytes", std::nullopt);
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

// Overwrites the file where it is: not atomic (a crash midway leaves it cut short), but it keeps
// the file's owner, group and folder as they are. Only for what an atomic write cannot do. It
// opens without blocking, so that a FIFO nobody reads or a leased file fails before anything is
// cut (a FIFO would hold the write, and every one queued behind it, for good), and writes only a
// regular file, blocking again: some file systems answer a non-blocking write of one with EAGAIN.
void writeInPlace(const WalkedEntry& target, const std::string& path, std::string_view contents) {
  UniqueFd fd;
  try {
    fd = openWalked(target, O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY, "cannot write", path);
  } catch (const FileError& error) {
    // A FIFO nobody reads.
    if (error.code() == ENXIO) throw FileError("cannot write", path, kNotRegular, std::nullopt);
    throw;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throwFileError("cannot write", path, errno);
  if (!S_ISREG(info.st_mode)) throw FileError("cannot write", path, kNotRegular, std::nullopt);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throwFileError("cannot write", path, errno);
  writeAll(fd.get(), contents, path);
  if (::fsync(fd.get()) != 0) throwFileError("cannot write", path, errno);
  if (::close(fd.release()) != 0) throwFileError("cannot write", path, errno);
}

void syncFolder(const WalkedEntry& target) {
  // Makes the rename itself durable; a folder that cannot be synced still holds the new file.
  const UniqueFd fd(::openat(target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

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

std::string readRegularFile(const std::string& path, std::size_t limit) {
  return readAll<std::string>(path, O_NONBLOCK | O_NOCTTY, limit);
}

void writeFileAtomically(const std::string& path, std::string_view contents) {
  const WalkedEntry target = walkToEntry(path, "cannot write");
  struct stat existing {};
  // A link here is replaced like a missing file: what it leads to is not ours to change.
  bool replacing = ::fstatat(target.folder.get(), target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) throwFileError("cannot write", path, errno);
  replacing = replacing && !S_ISLNK(existing.st_mode);
  if (replacing && S_ISDIR(existing.st_mode)) throwFileError("cannot write", path, EISDIR);
  // Renaming over a file needs only the folder's permission; a write-protected file stays protected.
  if (replacing && ::faccessat(target.folder.get(), target.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0)
    throwFileError("cannot write", path, errno);

  std::optional<TemporaryFile> temporary;
  try {
    // A new file gets the usual permissions (0666 less the umask); a replaced one its own below.
    temporary.emplace(target, replacing ? 0600 : 0666, path);
  } catch (const FileError& error) {
    // A writable file in a folder we may not add to can only be written where it is.
    if (replacing && error.code() == EACCES) return writeInPlace(target, path, contents);
    throw;
  }
  if (replacing) {
    if (::fchmod(temporary->fd(), existing.st_mode & 07777) != 0) throwFileError("cannot write", path, errno);
    // Only a privileged process may give a file to another owner (or to a group it is not in).
    // A replacement that cannot keep them would hand the file to us, so it is written in place.
    if (::fchown(temporary->fd(), existing.st_uid, existing.st_gid) != 0) {
      if (errno != EPERM) throwFileError("cannot write", path, errno);
      temporary.reset();
      return writeInPlace(target, path, contents);
    }
  }
  writeAll(temporary->fd(), contents, path);
  if (::fsync(temporary->fd()) != 0) throwFileError("cannot write", path, errno);
  if (const int error = temporary->close()) throwFileError("cannot write", path, error);
  temporary->renameOver(target, path);
  syncFolder(target);
}

std::vector<DirEntry> readDirectory(const std::string& path) {
  UniqueFd fd = openWalked(walkToEntry(path, "cannot list"), O_RDONLY | O_DIRECTORY, "cannot list", path);
  std::unique_ptr<DIR, CloseFolder> folder(::fdopendir(fd.get()));
  if (!folder) throwFileError("cannot list", path, errno);
  fd.release();  // the folder stream owns it now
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
    DirEntry listed{.name = name};
    struct stat info {};
    if (::fstatat(::dirfd(folder.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
      listed.isSymlink = S_ISLNK(info.st_mode);
    // A dangling link leads nowhere: neither a file nor a folder.
    if (::fstatat(::dirfd(folder.get()), name.c_str(), &info, 0) == 0) {
      listed.isFile = S_ISREG(info.st_mode);
      listed.isDirectory = S_ISDIR(info.st_mode);
    }
    entries.push_back(std::move(listed));
  }
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

void removePath(const std::string& path) {
  const WalkedEntry entry = walkToEntry(path, "cannot remove");
  if (::unlinkat(entry.folder.get(), entry.name.c_str(), 0) == 0) return;
  if (errno != EISDIR || ::unlinkat(entry.folder.get(), entry.name.c_str(), AT_REMOVEDIR) != 0)
    throwFileError("cannot remove", path, errno);
}

bool pathExists(const std::string& path) {
  std::optional<WalkedEntry> entry;
  try {
    entry = walkToEntry(path, "cannot check");
  } catch (const LinkOnPath&) {
    throw;
  } catch (const FileError& error) {
    if (error.code() && isMissing(*error.code())) return false;
    throw;
  }
  struct stat info {};
  if (::fstatat(entry->folder.get(), entry->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (isMissing(errno)) return false;
  throwFileError("cannot check", path, errno);
}

void makeDirectory(const std::string& path, bool recursive) {
  const WalkedEntry entry =
      walkToEntry(path, "cannot create folder", recursive ? MissingFolders::create : MissingFolders::refuse);
  if (::mkdirat(entry.folder.get(), entry.name.c_str(), 0777) == 0) return;
  const int error = errno;
  struct stat info {};
  if (recursive && error == EEXIST &&
      ::fstatat(entry.folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
    return;
  throwFileError("cannot create folder", path, error);
}

}  // namespace tovren::shell
