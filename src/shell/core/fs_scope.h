#pragma once

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/access_grants.h"
#include "shell/core/file_error.h"

namespace tovren::shell {

// The refusal for a path outside the scope.
std::string outsideScopeText(const std::string& path);

// The paths the fs module may read, write, list and remove: the grants' scope
// entries plus whatever the user picked in a dialog since the program started.
// Every path is judged by where it really leads (".." and symlinks resolved),
// so no spelling of a path can reach outside the scope.
class FsScope {
 public:
  // `entries` are path patterns: a path, or a folder followed by "/**" for
  // everything below it; "$HOME" at the start stands for `homeFolder`.
  // Throws std::invalid_argument for any other wildcard.
  FsScope(const std::vector<config::ScopeRule>& entries, const std::string& homeFolder);

  // True for an absolute path inside the scope. A path that does not exist
  // yet is judged by its nearest existing ancestor.
  bool allows(const std::string& path) const;

  // Where `path` really leads, when that lies inside the scope; throws
  // std::runtime_error otherwise. Work on the answer, never on `path` again:
  // a link swapped after the check must not redirect the work.
  std::string resolve(const std::string& path) const;

  // The entry itself rather than what it leads to: its folder resolved, its
  // own name kept. A link inside the scope is judged (and removed) as a link,
  // wherever it points. Throws like resolve().
  std::string resolveEntry(const std::string& path) const;

  // Runs `work` on resolve(path), or on resolveEntry(path) for withinEntry.
  // The work is to reach it through file_operations.h, whose walk meets a link
  // only where a folder was swapped for one after the check: that is refused as
  // lying outside the scope, because that is where the link would lead.
  template <typename Work>
  decltype(auto) within(const std::string& path, Work&& work) const {
    return refusingLinks(path, [&] { return work(resolve(path)); });
  }
  template <typename Work>
  decltype(auto) withinEntry(const std::string& path, Work&& work) const {
    return refusingLinks(path, [&] { return work(resolveEntry(path)); });
  }

  // A picked folder admits itself and everything below it; a picked file
  // admits itself only.
  void allowPicked(const std::string& path, bool isDirectory);

 private:
  template <typename Work>
  static decltype(auto) refusingLinks(const std::string& path, Work&& work) {
    try {
      return work();
    } catch (const LinkOnPath&) {
      throw std::runtime_error(outsideScopeText(path));
    }
  }

  struct Rule {
    std::string root;  // canonical
    bool below;        // true: strictly inside root; false: root itself
    bool admits(const std::string& canonicalPath) const;
  };
  bool admits(const std::string& canonicalPath) const;

  mutable std::mutex mutex_;  // picks arrive on the main thread, checks anywhere
  std::vector<Rule> rules_;
};

}  // namespace tovren::shell
