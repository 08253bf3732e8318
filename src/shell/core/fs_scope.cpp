/*
 * Decides which absolute paths the fs module may touch by comparing canonical paths with a list of
 * rules. The constructor turns scope patterns into rules with canonical roots, and allowPicked
 * appends more at run time. Every check first resolves the asked path with canonicalPath, then
 * tests it against each rule under the mutex. resolveEntry resolves only the folder and keeps the
 * last name, so a link is judged as itself.
 */
#include "shell/core/fs_scope.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace tovren::shell {

namespace {

constexpr std::string_view kHome = "$HOME";
constexpr std::string_view kEverythingBelow = "/**";

// realpath allocates its answer when given a null buffer; the unique_ptr frees it on every return.
std::optional<std::string> realPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// Where `path` really leads: symlinks and ".." resolved. For a path that does
// not exist yet, the nearest existing ancestor is resolved and the missing
// rest appended; a ".." in that rest could climb back out, so it is refused.
// Nothing for relative paths and for anything that cannot be resolved (a
// dangling symlink, a file used as a folder, no permission).
std::optional<std::string> canonicalPath(const std::string& path) {
  // A NUL byte would cut the path short for the C calls, so the path checked would differ from the
  // string the caller holds.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::string existing = path;
  std::vector<std::string> missing;  // innermost first
  struct stat info {};
  // Climbs one component per round until lstat succeeds; "/" always exists, so the loop ends.
  // Example: "/home/u/new/a.txt" with only "/home/u" existing leaves missing = {"a.txt", "new"}
  // and existing = "/home/u".
  while (lstat(existing.c_str(), &info) != 0) {
    if (errno != ENOENT) return std::nullopt;
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    const std::size_t slash = existing.rfind('/');
    missing.push_back(existing.substr(slash + 1));
    // max keeps "/" instead of an empty string when the parent is the root: "/a" becomes "/".
    existing.erase(std::max<std::size_t>(slash, 1));
  }
  std::optional<std::string> resolved = realPath(existing);
  if (!resolved) return std::nullopt;
  // Appends the missing parts outermost first, giving "/home/u/new/a.txt"; empty parts from
  // doubled slashes and "." are skipped.
  for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
    if (part->empty() || *part == ".") continue;
    if (*part == "..") return std::nullopt;
    if (resolved->back() != '/') *resolved += '/';
    *resolved += *part;
  }
  return resolved;
}

}  // namespace

bool FsScope::Rule::admits(const std::string& canonical) const {
  if (!below) return canonical == root;
  // The root "/" needs its own case, because no other canonical path has a second '/' right after
  // it.
  if (root == "/") return canonical != "/";
  // Example with root "/home/u": "/home/u/a" is admitted, but "/home/u" itself and "/home/user"
  // are not.
  return canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0 &&
         canonical[root.size()] == '/';
}

FsScope::FsScope(const std::vector<config::ScopeRule>& entries, const std::string& homeFolder) {
  for (const config::ScopeRule& entry : entries) {
    std::string_view pattern = entry.pattern;
    const bool below = pattern.ends_with(kEverythingBelow);
    if (below) pattern.remove_suffix(kEverythingBelow.size());
    if (pattern.find_first_of("*?[") != std::string_view::npos) {
      throw std::invalid_argument("unsupported fs scope pattern: " + entry.pattern);
    }
    std::string path(pattern);
    // Only "$HOME" alone or followed by '/' is replaced, so "$HOMEX" stays literal.
    if (pattern == kHome || pattern.starts_with(std::string(kHome) + "/")) {
      path = homeFolder + path.substr(kHome.size());
    }
    // An entry that cannot be resolved (no usable home folder) admits nothing.
    if (std::optional<std::string> root = canonicalPath(path)) {
      rules_.push_back({*root, below});
    }
  }
}

bool FsScope::admits(const std::string& canonical) const {
  std::lock_guard lock(mutex_);
  // The lock keeps allowPicked from growing the vector during the scan.
  return std::any_of(rules_.begin(), rules_.end(), [&](const Rule& rule) { return rule.admits(canonical); });
}

bool FsScope::allows(const std::string& path) const {
  const std::optional<std::string> canonical = canonicalPath(path);
  return canonical && admits(*canonical);
}

std::string FsScope::resolve(const std::string& path) const {
  const std::optional<std::string> canonical = canonicalPath(path);
  if (!canonical || !admits(*canonical)) throw std::runtime_error(outsideScopeText(path));
  return *canonical;
}

std::string FsScope::resolveEntry(const std::string& path) const {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  const std::string name = slash == std::string::npos ? "" : trimmed.substr(slash + 1);
  // A path with no slash, or ending in "." or "..", has no entry name to keep.
  if (name.empty() || name == "." || name == "..") throw std::runtime_error(outsideScopeText(path));
  const std::optional<std::string> folder = canonicalPath(slash == 0 ? "/" : trimmed.substr(0, slash));
  if (!folder) throw std::runtime_error(outsideScopeText(path));
  // Example: "/home/u/link/" gives entry "/home/u/link", and "/x" gives "/x" without a doubled
  // slash.
  const std::string entry = (*folder == "/" ? "" : *folder) + "/" + name;
  if (!admits(entry)) throw std::runtime_error(outsideScopeText(path));
  return entry;
}

std::string outsideScopeText(const std::string& path) {
  return "access to " + path + " is not allowed: it lies outside the file-system scope";
}

void FsScope::allowPicked(const std::string& path, bool isDirectory) {
  const std::optional<std::string> canonical = canonicalPath(path);
  if (!canonical) return;
  std::lock_guard lock(mutex_);
  rules_.push_back({*canonical, false});
  // A below rule excludes its root, so a picked folder needs both rules.
  if (isDirectory) rules_.push_back({*canonical, true});
}

}  // namespace tovren::shell
