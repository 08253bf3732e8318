/*
 * Tests run_git and run_git_raw by putting a shell script named git first on PATH, so each case
 * controls output, exit status and argument handling. run_git trims its output; on failure it
 * takes stderr, then stdout, then the exit status. run_git_raw keeps stdout untrimmed on success;
 * on failure it takes stderr or the exit status, never stdout. A few cases go through git_commit
 * and git_push to check how runner failures reach their JSON results. ScopedEnv sets PATH for each
 * test.
 */
#include "git/git_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "git/git_commands.h"
#include "git/records.h"
#include "git_test_support.h"

namespace {

using namespace tovren::git;
using tovren::testing::ScopedEnv;
using tovren::testing::TempFolder;

// A "git" of our own, first on the search path, that runs `body` as a shell script.
class FakeGit : public ::testing::Test {
 protected:
  // Rewrites the script each time, so one test can install several bodies in turn.
  void install(const std::string& body) {
    const std::string script = bin_.at("git");
    // The temporary stream closes at the end of the statement, so the script is complete before
    // chmod and before any run.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
  }

  std::string repo() const { return repo_.at("repo"); }

  TempFolder bin_;
  TempFolder repo_;
  // Initialized after repo_ by declaration order, so the repository folder exists before any test
  // body runs.
  bool made_ = std::filesystem::create_directory(repo_.at("repo"));
  // The system folders stay on PATH for sh, printf, head, tr and cat.
  ScopedEnv path_{"PATH", bin_.at("") + ":/usr/bin:/bin"};
};

TEST_F(FakeGit, SuccessAnswersStandardOutput) {
  install(R"(printf '  out\tput \n\n'; printf 'warning\n' >&2)");
  // On success stderr is ignored, and only trailing white space is trimmed; the leading blanks and
  // the TAB stay.
  const RunResult trimmed = run_git(repo(), {});
  EXPECT_TRUE(trimmed.ok);
  EXPECT_EQ(trimmed.text, "  out\tput");
  const RunResult raw = run_git_raw(repo(), {});
  EXPECT_TRUE(raw.ok);
  EXPECT_EQ(raw.text, "  out\tput \n\n");
}

TEST_F(FakeGit, FailureTexts) {
  struct Case {
    const char* what;
    std::string script;
    std::string trimmed;  // run_git
    std::string raw;      // run_git_raw
  };
  // With exit 1 and only stdout, run_git falls back to stdout, while the raw runner reports the
  // status. Streams holding only white space, Unicode blanks included, count as empty.
  const std::vector<Case> cases = {
      {"stderr, padded", R"(printf 'out'; printf ' \n fatal: bad thing \n\n' >&2; exit 1)", "fatal: bad thing",
       "fatal: bad thing"},
      {"stdout only", R"(printf 'On branch main\nnothing to commit \n'; exit 1)", "On branch main\nnothing to commit",
       "git exited with status exit code: 1"},
      {"blank streams", R"(printf ' \n'; printf '\t' >&2; exit 128)", "git exited with status exit code: 128",
       "git exited with status exit code: 128"},
      {"Unicode blanks count as blank", R"(printf '\342\200\250\302\240' >&2; exit 3)",
       "git exited with status exit code: 3", "git exited with status exit code: 3"},
      {"death by a signal", "kill -9 $$", "git exited with status signal: 9 (SIGKILL)",
       "git exited with status signal: 9 (SIGKILL)"},
  };
  for (const Case& c : cases) {
    install(c.script);
    const RunResult trimmed = run_git(repo(), {});
    EXPECT_FALSE(trimmed.ok) << c.what;
    EXPECT_EQ(trimmed.text, c.trimmed) << c.what;
    const RunResult raw = run_git_raw(repo(), {});
    EXPECT_FALSE(raw.ok) << c.what;
    EXPECT_EQ(raw.text, c.raw) << c.what;
  }
}

TEST_F(FakeGit, InvalidUtf8BecomesReplacementCharacters) {
  install(R"(printf 'a\377b\n'; printf 'x\360\237\230' >&2)");
  // On success the stray byte becomes one replacement and stderr is ignored. On failure the
  // cut-off sequence in stderr becomes one replacement.
  EXPECT_EQ(run_git(repo(), {}).text, "a\xEF\xBF\xBD" "b");
  install(R"(printf 'x\360\237\230' >&2; exit 1)");
  EXPECT_EQ(run_git(repo(), {}).text, "x\xEF\xBF\xBD");
}

TEST_F(FakeGit, ArgumentsArriveOneByOneWithoutAShell) {
  install(R"sh(printf '%s|' "$(pwd)"; for a in "$@"; do printf '[%s]' "$a"; done; cat)sh");
  // Each argument reaches the script untouched, the empty one included, and pwd shows that git
  // runs inside the repository folder.
  const RunResult result = run_git(repo(), {"a b", "$HOME", "'q'", "*", "", "-x;y"});
  ASSERT_TRUE(result.ok) << result.text;
  // cat ends at once: standard input reads nothing.
  EXPECT_EQ(result.text, repo() + "|[a b][$HOME]['q'][*][][-x;y]");
}

TEST_F(FakeGit, ChattyStreamsDoNotStallEachOther) {
  // About 3 MB goes to each stream. Reading the streams one after the other would stall once a
  // pipe filled, and the raw failure text is the 3,000,000 stderr bytes.
  install(R"(head -c 3000000 /dev/zero | tr '\0' e >&2; head -c 3000000 /dev/zero | tr '\0' o; exit 1)");
  const RunResult result = run_git_raw(repo(), {});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text.size(), 3000000u);
}

TEST_F(FakeGit, ArgumentsWithNulAreRefused) {
  install("printf ran");
  const std::string withNul("a.txt\0x", 7);
  // Both NUL checks happen before git runs, and the text names which input held the NUL.
  EXPECT_EQ(run_git(repo(), {"add", "--", withNul}).text, "failed to run git: an argument contains a NUL character");
  EXPECT_EQ(run_git(std::string("/tmp\0x", 6), {"status"}).text,
            "failed to run git: the repository folder contains a NUL character");
}

TEST_F(FakeGit, ARepositoryFolderThatIsMissing) {
  install("printf ran");
  const std::string missing = repo_.at("missing");
  const RunResult result = run_git(missing, {"status"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "failed to run git: cannot enter the repository folder \"" + missing +
                             "\": No such file or directory (os error 2)");
}

TEST_F(FakeGit, CommitSucceedingWhileTheHashCannotBeRead) {
  // The commit itself succeeds while the hash lookup fails, so the result is ok with no hash key.
  install(R"(case "$1" in commit) exit 0 ;; *) echo 'fatal: no hash' >&2; exit 128 ;; esac)");
  EXPECT_EQ(serialize_git_result(git_commit(repo(), "message")).dump(), R"({"ok":true})");
}

TEST_F(FakeGit, ACommitRunThatFailsRunsNothingElse) {
  const std::string log = repo_.at("log");
  // The log records each call's first argument. Only "commit" appears, so a failed commit triggers
  // no follow-up call.
  install("echo \"$1\" >> '" + log + "'; echo 'Author identity unknown' >&2; exit 128");
  EXPECT_EQ(serialize_git_result(git_commit(repo(), "message")).dump(),
            R"({"ok":false,"error":"Author identity unknown"})");
  EXPECT_EQ(TempFolder::contentsOf(log), "commit\n");
}

TEST_F(FakeGit, AGitThatCannotBeExecuted) {
  struct Case {
    const char* what;
    std::function<void(const std::string& git)> make;
  };
  const std::vector<Case> cases = {
      {"a file without execute permission",
       [](const std::string& git) {
         std::ofstream(git) << "#!/bin/sh\nprintf ran\n";
         ::chmod(git.c_str(), 0644);
       }},
      {"a folder", [](const std::string& git) { std::filesystem::create_directory(git); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(bin_.at("git"));
    c.make(bin_.at("git"));
    // Only this folder on the search path, so that no other git is found behind it.
    const ScopedEnv onlyOurs("PATH", bin_.at(""));
    // A non-executable file and a folder both give permission denied, and git_push carries the
    // same text.
    EXPECT_EQ(run_git(repo(), {"status"}).text, "failed to run git: Permission denied (os error 13)") << c.what;
    EXPECT_EQ(serialize_git_result(git_push(repo())).dump(),
              R"json({"ok":false,"error":"failed to run git: Permission denied (os error 13)"})json")
        << c.what;
  }
}

TEST(NoGit, ProgramNotFound) {
  TempFolder empty;
  // PATH holds only an empty folder, so git cannot be found.
  ScopedEnv path("PATH", empty.at(""));
  const RunResult result = run_git(empty.at(""), {"status"});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.text, "failed to run git: program not found");
  EXPECT_EQ(serialize_git_result(git_push(empty.at(""))).dump(),
            R"({"ok":false,"error":"failed to run git: program not found"})");
  EXPECT_THROW(
      {
        try {
          // git_status throws the runner's text instead of returning a result. The catch checks
          // that text and rethrows for EXPECT_THROW.
          git_status(empty.at(""));
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "failed to run git: program not found");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
