#include "git/git_commands.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "git/file_commands.h"
#include "git/git_runner.h"
#include "git/output_parsers.h"

namespace tovren::git {

namespace {

GitResult resultOf(const RunResult& run) {
  if (run.ok) return {true, std::nullopt, std::nullopt};
  return {false, std::nullopt, run.text};
}

// Pathspec magic would make "*.txt" or ":(glob)x" stand for other files than the one named.
constexpr const char* kLiteralPaths = "--literal-pathspecs";

// The folder that the paths of git's reports start from: the top of the work tree around `repo`,
// or `repo` itself outside any work tree.
std::string workTreeTop(const std::string& repo) {
  // The climb as "../" parts: the top's absolute name may hold bytes that are not UTF-8 or end in
  // white space, which the runner's decoding and trimming would not keep.
  const RunResult climb = run_git(repo, {"rev-parse", "--show-cdup"});
  if (!climb.ok || climb.text.empty()) return repo;
  return repo + "/" + climb.text;
}

}  // namespace

GitStatus git_status(const std::string& repo) {
  GitStatus status;
  const RunResult branch = run_git(repo, {"rev-parse", "--abbrev-ref", "HEAD"});
  status.branch = branch.ok ? branch.text : "HEAD";
  if (const RunResult counts = run_git(repo, {"rev-list", "--left-right", "--count", "@{u}...HEAD"}); counts.ok) {
    const UpstreamCounts upstream = parseUpstreamCounts(counts.text);
    status.behind = upstream.behind;
    status.ahead = upstream.ahead;
  }
  const RunResult porcelain = run_git_raw(repo, {"status", "--porcelain=v1", "-z"});
  if (!porcelain.ok) throw std::runtime_error(porcelain.text);
  LineCountMap counts;
  if (const RunResult unstaged = run_git_raw(repo, {"diff", "--numstat", "-z"}); unstaged.ok)
    parse_numstat(unstaged.text, counts);
  if (const RunResult staged = run_git_raw(repo, {"diff", "--cached", "--numstat", "-z"}); staged.ok)
    parse_numstat(staged.text, counts);
  status.files = build_file_statuses(parsePorcelainStatus(porcelain.text), counts);
  return status;
}

FileDiff git_diff_file(const shell::FsScope& scope, const std::string& repo, const std::string& path) {
  FileDiff diff{path, {}, {}, false};
  // From the top, so that a path git takes from the current folder ("./x") names the same file on
  // both sides.
  const std::string top = workTreeTop(repo);
  const std::string object = "HEAD:" + path;
  // For a folder, git show would print a tree listing instead of a file's text.
  if (const RunResult type = run_git(top, {"cat-file", "-t", object}); type.ok && type.text == "blob") {
    if (const RunResult head = run_git_raw(top, {"show", object}); head.ok) diff.head = head.text;
  }
  if (std::optional<std::string> working = readWorkingFile(scope, top, path))
    diff.working = std::move(*working);
  else
    diff.unreadable = true;
  return diff;
}

GitResult git_stage(const std::string& repo, const std::string& path) {
  return resultOf(run_git(workTreeTop(repo), {kLiteralPaths, "add", "--", path}));
}

GitResult git_unstage(const std::string& repo, const std::string& path) {
  return resultOf(run_git(workTreeTop(repo), {kLiteralPaths, "reset", "HEAD", "--", path}));
}

GitResult git_commit(const std::string& repo, const std::string& message) {
  GitResult result = resultOf(run_git(repo, {"commit", "-m", message}));
  if (!result.ok) return result;
  if (const RunResult hash = run_git(repo, {"rev-parse", "--short", "HEAD"}); hash.ok) result.hash = hash.text;
  return result;
}

GitResult git_push(const std::string& repo) { return resultOf(run_git(repo, {"push"})); }

}  // namespace tovren::git
