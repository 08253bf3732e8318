/*
 * Splits an absolute path into names, refusing relative paths and "..", then opens the parent
 * folder from "/" without following links. It uses one openat2 call that refuses symlinks, or,
 * where that is unavailable or folders are to be created, one O_NOFOLLOW openat per folder.
 * openWalked then opens the last name there, and failAt reports a link found at a failing name as
 * LinkOnPath.
 */
#include "shell/core/path_walk.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tovren::shell {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::vector<std::string> partsOf(const std::string& path, std::string_view action) {
  if (!path.starts_with('/')) throwFileError(action, path, EINVAL);
  std::vector<std::string> parts;
  // Empty parts and "." are skipped: "/a//./b/" yields {"a", "b"}, and "/" yields no parts.
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    // A ".." would climb out of the folder just reached, past what the walk checks.
    if (part == "..") throwFileError(action, path, EINVAL);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// Why opening `name` in `folder` failed: a link there, or the system's reason.
[[noreturn]] void failAt(int folder, const std::string& name, int error, std::string_view action,
                         const std::string& path) {
  struct stat info {};
  // Checked after the open failed, so a link at the name reports as LinkOnPath whatever errno the
  // open gave; anything else, or a failed fstatat, keeps the system's error.
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
    throw LinkOnPath(action, path);
  throwFileError(action, path, error);
}

// The folder in one step, or nothing where the kernel (or a sandbox) does not offer openat2.
UniqueFd openInOneStep(const std::string& folder, std::string_view action, const std::string& path) {
  open_how how{};
  how.flags = kFolderFlags;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how));
  if (fd >= 0) return UniqueFd(fd);
  // An empty UniqueFd tells walkToEntry to fall back to the step-by-step walk; other errors are
  // final.
  if (errno == ENOSYS || errno == EPERM) return {};
  if (errno == ELOOP) throw LinkOnPath(action, path);
  throwFileError(action, path, errno);
}

UniqueFd openStepByStep(const std::vector<std::string>& folders, std::string_view action, const std::string& path,
                        MissingFolders missing) {
  UniqueFd current(::open("/", kFolderFlags));
  if (!current) throwFileError(action, path, errno);
  for (const std::string& name : folders) {
    int fd = ::openat(current.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && missing == MissingFolders::create) {
      // EEXIST is accepted since the folder may have appeared in the meantime; the openat below
      // still refuses it if it is a link.
      if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) throwFileError(action, path, errno);
      fd = ::openat(current.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) failAt(current.get(), name, errno, action, path);
    current = UniqueFd(fd);
  }
  return current;
}

}  // namespace

WalkedEntry walkToEntry(const std::string& path, std::string_view action, MissingFolders missing) {
  std::vector<std::string> parts = partsOf(path, action);
  // For "/" there are no parts, so the entry is "." in "/" itself; for "/a/b" the walk opens "/a"
  // and names "b".
  std::string name = parts.empty() ? "." : parts.back();
  if (!parts.empty()) parts.pop_back();
  // Only refuse tries openat2, as that single call cannot make missing folders.
  if (missing == MissingFolders::refuse) {
    std::string folder;
    for (const std::string& part : parts) folder += "/" + part;
    if (UniqueFd fd = openInOneStep(folder.empty() ? "/" : folder, action, path)) return {std::move(fd), name};
  }
  return {openStepByStep(parts, action, path, missing), name};
}

UniqueFd openWalked(const WalkedEntry& entry, int flags, std::string_view action, const std::string& path,
                    mode_t mode) {
  const int fd = ::openat(entry.folder.get(), entry.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) failAt(entry.folder.get(), entry.name, errno, action, path);
  return UniqueFd(fd);
}

}  // namespace tovren::shell
