// git_status on a generated repository of 10,000 files with 200 changes,
// against the same five git runs spawned directly, with nothing parsed.
#include <glib.h>
#include <glib/gstdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "git/git_commands.h"

namespace {

// fileName puts index i in folder i % kFolders, so the 10,000 files spread 100 to a folder; for
// example, index 6100 becomes dir0/file6100.txt.
constexpr int kFiles = 10'000;
constexpr int kFolders = 100;
// The round count is odd, so the median is one measured run and no average of two. With 9 sorted
// timings it is times[4].
constexpr int kRounds = 9;

using Arguments = std::vector<std::string>;

// Runs git in `repo` and answers whether it succeeded; the output is read and dropped.
bool spawnGit(const std::string& repo, const Arguments& arguments) {
  // g_spawn_sync wants a char** that starts with the program name and ends with nullptr. The casts
  // only make the string literal and the c_str() pointers fit that parameter type.
  std::vector<char*> argv{const_cast<char*>("git")};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  // G_SPAWN_SEARCH_PATH finds git through PATH. Taking stdin from /dev/null keeps git from waiting
  // on input. Capturing out and err keeps git's output off the benchmark's own terminal.
  const bool started = g_spawn_sync(repo.c_str(), argv.data(), nullptr,
                                    GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr, nullptr,
                                    &out, &err, &status, nullptr);
  g_free(out);
  g_free(err);
  // Success needs both a started child and a wait status that g_spawn_check_wait_status accepts. A
  // nonzero exit or a death by signal makes it false.
  return started && g_spawn_check_wait_status(status, nullptr);
}

// Setup cannot go on with a half-built repository, so any failing step ends the process with
// status 1. The message names only the subcommand, arguments.front(), so arguments must not be
// empty.
void mustGit(const std::string& repo, const Arguments& arguments) {
  if (!spawnGit(repo, arguments)) {
    std::fprintf(stderr, "git %s failed while building the benchmark repository\n", arguments.front().c_str());
    std::exit(1);
  }
}

std::string fileName(int index) {
  return "dir" + std::to_string(index % kFolders) + "/file" + std::to_string(index) + ".txt";
}

// 10,000 committed files; then 100 edited, 50 edited and staged, 50 new.
void buildRepository(const std::string& repo) {
  namespace fs = std::filesystem;
  for (int folder = 0; folder < kFolders; ++folder) fs::create_directories(repo + "/dir" + std::to_string(folder));
  for (int index = 0; index < kFiles; ++index) {
    std::ofstream file(repo + "/" + fileName(index));
    // Every file gets eight lines naming its own index, so no two files have the same contents.
    for (int line = 0; line < 8; ++line) file << "line " << line << " of file " << index << "\n";
  }
  // A fixed branch name "main" keeps rev-parse --abbrev-ref HEAD from depending on any configured
  // default branch.
  mustGit(repo, {"init", "-q", "-b", "main"});
  mustGit(repo, {"config", "user.name", "Bench"});
  mustGit(repo, {"config", "user.email", "bench@example.com"});
  // A gc that git starts in the background would compete with the runs measured.
  mustGit(repo, {"config", "gc.auto", "0"});
  // maintenance.auto is turned off for the same reason as gc.auto: no background work runs during
  // the timed runs.
  mustGit(repo, {"config", "maintenance.auto", "false"});
  mustGit(repo, {"add", "."});
  mustGit(repo, {"commit", "-q", "-m", "files"});
  // The files index*61 for index 0..149 are 150 distinct tracked files, since the largest is
  // 149*61 = 9089, below kFiles. For example, index 2 touches dir22/file122.txt. Appending a line
  // marks each of them as modified.
  for (int index = 0; index < 150; ++index) std::ofstream(repo + "/" + fileName(index * 61), std::ios::app) << "more\n";
  Arguments stage{"add"};
  // Only the last 50 of those edits (files 6100 through 9089) are staged. That leaves 100 modified
  // but unstaged and 50 staged.
  for (int index = 100; index < 150; ++index) stage.push_back(fileName(index * 61));
  mustGit(repo, stage);
  // Fifty untracked files at the repository root make the 200 changes in total.
  for (int index = 0; index < 50; ++index) std::ofstream(repo + "/new" + std::to_string(index) + ".txt") << "new\n";
}

template <typename Work>
double medianMilliseconds(Work work) {
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  // times.size() / 2 is index 4 of 9, the middle value after sorting.
  return times[times.size() / 2];
}

}  // namespace

int main() {
  // g_mkdtemp fills in the XXXXXX inside `pattern` itself, so afterwards the array holds the path
  // of the directory it created.
  char pattern[] = "/tmp/tovren-bench-XXXXXX";
  if (!g_mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  const std::string repo = root + "/repo";
  // Nothing of the machine's or the user's git configuration takes part.
  g_setenv("HOME", root.c_str(), TRUE);
  g_setenv("XDG_CONFIG_HOME", root.c_str(), TRUE);
  // GIT_CONFIG_NOSYSTEM makes git skip the system-wide configuration file. HOME and
  // XDG_CONFIG_HOME above hide the user's files.
  g_setenv("GIT_CONFIG_NOSYSTEM", "1", TRUE);
  std::filesystem::create_directories(repo);
  buildRepository(repo);

  const std::vector<Arguments> runs = {
      {"rev-parse", "--abbrev-ref", "HEAD"},
      {"rev-list", "--left-right", "--count", "@{u}...HEAD"},
      {"status", "--porcelain=v1", "-z"},
      {"diff", "--numstat", "-z"},
      {"diff", "--cached", "--numstat", "-z"},
  };
  // This first call is not timed. Its entry count is kept for the report in case no timed round
  // runs.
  std::size_t entries = tovren::git::git_status(repo).files.size();  // also warms the file cache
  // Each round stores the count again, so the result of git_status is used and not thrown away.
  const double ours = medianMilliseconds([&] { entries = tovren::git::git_status(repo).files.size(); });
  const double raw = medianMilliseconds([&] {
    // The baseline spawns the same five commands one after another. It ignores whether each one
    // succeeds; only the elapsed time counts.
    for (const Arguments& run : runs) spawnGit(repo, run);
  });
  // The ratio is ours / raw. For example, 60 ms against 50 ms prints 1.20, exactly at the goal.
  std::printf("git_status, %d files, %zu changed | ours %.1f ms | five raw git runs %.1f ms | ratio %.2f (goal <= 1.2)\n",
              kFiles, entries, ours, raw, ours / raw);
  std::error_code ignored;
  // The error_code overload makes a failed cleanup quiet instead of throwing at the end of main.
  std::filesystem::remove_all(root, ignored);
  return 0;
}
