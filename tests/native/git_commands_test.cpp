/*
 * Drives the git command layer against a real git in an isolated home, checking status JSON, push,
 * commit, staging and one-file diffs. Each RealGit test builds a repository through IsolatedGit
 * and calls the git_* function under test. It then either compares the serialized result byte for
 * byte with expected JSON or inspects the repository with direct git calls. The diff tests pair an
 * FsScope with a repository folder and a table of paths. Any path that leaves the work tree or the
 * scope must come back unreadable with empty working text, while its HEAD text is still reported.
 */
#include "git/git_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "git_test_support.h"

namespace {

using namespace tovren::git;
using tovren::testing::IsolatedGit;
using tovren::testing::TempFolder;

// The dump is compact, so the key order and spacing in every expected string must match the
// serializer exactly.
std::string statusJson(const std::string& repo) { return serialize_git_status(git_status(repo)).dump(); }

// Binary mode keeps each "\n" as one byte, so line counts and diff texts compare exactly. The
// temporary stream is closed at the end of the statement, so the file is complete before the next
// git call.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class RealGit : public ::testing::Test {
 protected:
  // A repository with one commit of a.txt ("one\ntwo\n") and sub/b.txt.
  std::string committed() {
    // The next steps run add and commit in this folder, so the folder must already be an
    // initialized repository on branch main.
    const std::string repo = git_.repository("repo");
    write(repo + "/a.txt", "one\ntwo\n");
    std::filesystem::create_directory(repo + "/sub");
    write(repo + "/sub/b.txt", "b\n");
    // "add ." stages the subfolder's file as well, so both paths are in the first commit.
    git({repo, {"add", "."}});
    git({repo, {"commit", "-q", "-m", "first"}});
    return repo;
  }

  // Bundles the folder and the arguments so that a call reads as git({repo, {...}}).
  struct Run {
    std::string repo;
    std::vector<std::string> arguments;
  };
  static std::string git(const Run& run) { return IsolatedGit::git(run.repo, run.arguments); }
  // Lists the staged paths one per line, each ending in a newline, in the order the staging test
  // compares.
  static std::string staged(const std::string& repo) { return git({repo, {"diff", "--cached", "--name-only"}}); }

  IsolatedGit git_;
};

TEST_F(RealGit, CleanRepository) {
  // With no upstream, ahead and behind read 0, and a clean tree gives an empty files array.
  EXPECT_EQ(statusJson(committed()), R"({"branch":"main","ahead":0,"behind":0,"files":[]})");
}

TEST_F(RealGit, UnbornBranch) {
  const std::string repo = git_.repository("fresh");
  write(repo + "/new.txt", "x\n");
  // Before the first commit the branch reads "HEAD", as it does for a detached head. An untracked
  // file counts no added or removed lines.
  EXPECT_EQ(statusJson(repo),
            R"({"branch":"HEAD","ahead":0,"behind":0,"files":[)"
            R"({"path":"new.txt","status":"?","staged":false,"added":0,"removed":0}]})");
}

TEST_F(RealGit, DetachedHead) {
  const std::string repo = committed();
  // Detaching at the current commit changes nothing on disk, so only the branch name differs from
  // CleanRepository.
  git({repo, {"checkout", "-q", "--detach"}});
  EXPECT_EQ(statusJson(repo), R"({"branch":"HEAD","ahead":0,"behind":0,"files":[]})");
}

TEST_F(RealGit, StagedRenamePlusWorktreeEditIsOneEntry) {
  const std::string repo = committed();
  git({repo, {"mv", "a.txt", "moved.txt"}});
  write(repo + "/moved.txt", "one\ntwo\nthree\n");
  write(repo + "/sub/b.txt", "b\nc\n");
  git({repo, {"add", "sub/b.txt"}});
  write(repo + "/sub/b.txt", "B\nc\nd\n");
  // Counts add the staged and the unstaged diff. For moved.txt the staged rename changes no lines
  // and the worktree adds "three", which gives 1/0. For sub/b.txt the staged edit adds "c" (1/0),
  // and the worktree turns "b\nc\n" into "B\nc\nd\n" (2/1), which gives 3/1. Both entries are
  // staged, and the rename keeps only its new path.
  EXPECT_EQ(statusJson(repo),
            R"({"branch":"main","ahead":0,"behind":0,"files":[)"
            R"({"path":"moved.txt","status":"R","staged":true,"added":1,"removed":0},)"
            R"({"path":"sub/b.txt","status":"M","staged":true,"added":3,"removed":1}]})");
}

TEST_F(RealGit, UpstreamCountsAndPush) {
  const std::string repo = committed();
  const std::string remote = git_.home() + "/remote.git";
  // A bare remote whose branch is main, so the later push -u has a matching branch to track.
  git({git_.home(), {"init", "-q", "--bare", "-b", "main", remote}});
  // Only the prefix is checked: the push fails with git's own fatal text, not a text of the
  // runner's.
  EXPECT_EQ(serialize_git_result(git_push(repo)).dump().find(R"({"ok":false,"error":"fatal: No configured push)"), 0u)
      << "a push without a remote answers git's message";
  git({repo, {"remote", "add", "origin", remote}});
  // -u sets the upstream that status needs in order to count ahead and behind.
  git({repo, {"push", "-q", "-u", "origin", "main"}});
  write(repo + "/a.txt", "changed\n");
  git({repo, {"commit", "-q", "-am", "second"}});
  // 38 characters cover exactly the branch name and both counts, so the files array is left out of
  // the comparison.
  EXPECT_EQ(statusJson(repo).substr(0, 38), R"({"branch":"main","ahead":1,"behind":0,)");
  EXPECT_EQ(serialize_git_result(git_push(repo)).dump(), R"({"ok":true})");
  EXPECT_EQ(statusJson(repo).substr(0, 38), R"({"branch":"main","ahead":0,"behind":0,)");
}

TEST_F(RealGit, NotARepository) {
  TempFolder plain;
  try {
    // git_status throws a runtime_error carrying git's fatal message instead of returning an empty
    // status.
    git_status(plain.at(""));
    FAIL() << "a folder outside any repository has no status";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).find("fatal: not a git repository"), 0u) << error.what();
  }
}

TEST_F(RealGit, Commit) {
  const std::string repo = committed();
  // With nothing staged the commit fails, and git's "nothing to commit" text reaches the error.
  const std::string empty = serialize_git_result(git_commit(repo, "nothing")).dump();
  EXPECT_EQ(empty.find(R"({"ok":false,"error":")"), 0u) << empty;
  EXPECT_NE(empty.find("nothing to commit"), std::string::npos) << empty;

  write(repo + "/a.txt", "new\n");
  git({repo, {"add", "a.txt"}});
  // A message that begins with "-m" must be taken as the message, not as an option, and the
  // newlines inside it must be kept.
  const GitResult made = git_commit(repo, "-m looks like an option\n\nbody");
  ASSERT_TRUE(made.ok) << made.error.value_or("");
  EXPECT_FALSE(made.error);
  // The short hash from rev-parse is cut to the length of the returned hash. That drops the
  // output's trailing newline and any difference in abbreviation length.
  EXPECT_EQ(made.hash, git({repo, {"rev-parse", "--short", "HEAD"}}).substr(0, made.hash->size()));
  EXPECT_EQ(git({repo, {"log", "-1", "--format=%B"}}), "-m looks like an option\n\nbody\n\n");
}

TEST_F(RealGit, StageAndUnstageTakePathsLiterallyFromTheTop) {
  const std::string repo = committed();
  // The names look like a glob, an option and pathspec magic, and each must be staged as a literal
  // file name.
  for (const char* name : {"*.txt", "-n.txt", "c.txt", ":(glob)x"}) write(repo + "/" + name, "x\n");
  // Run from a folder inside as well, which holds a file of a top path's name.
  write(repo + "/sub/c.txt", "x\n");
  // The same round runs from the top and from sub. Paths are taken from the top, so "c.txt" stages
  // the top c.txt and never sub/c.txt.
  for (const std::string& folder : {repo, repo + "/sub"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(serialize_git_result(git_stage(folder, "*.txt")).dump(), R"({"ok":true})");
    EXPECT_EQ(staged(repo), "*.txt\n");
    EXPECT_TRUE(git_stage(folder, "-n.txt").ok);
    EXPECT_TRUE(git_stage(folder, ":(glob)x").ok);
    EXPECT_EQ(staged(repo), "*.txt\n-n.txt\n:(glob)x\n");

    EXPECT_TRUE(git_stage(folder, "c.txt").ok);
    EXPECT_TRUE(git_unstage(folder, "*.txt").ok);
    EXPECT_TRUE(git_unstage(folder, "-n.txt").ok);
    EXPECT_EQ(staged(repo), ":(glob)x\nc.txt\n");

    // b.txt exists only as sub/b.txt, so git's pathspec error passes through unchanged.
    const GitResult missing = git_stage(folder, "b.txt");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "fatal: pathspec 'b.txt' did not match any files");
    // Empties the index so the second folder's round starts with nothing staged.
    git({repo, {"reset", "-q"}});
  }
  // Inside .git there is no work tree, and git's own refusal comes back as the error.
  EXPECT_EQ(git_stage(repo + "/.git", "a.txt").error, "fatal: this operation must be run in a work tree");
}

TEST_F(RealGit, DiffOfOneFile) {
  const std::string repo = committed();
  TempFolder outside;
  write(outside.at("secret.txt"), "secret\n");
  write(git_.home() + "/beside.txt", "beside\n");
  write(repo + "/new.txt", "fresh\n");
  write(repo + "/latin1.txt", "caf\xE9\n");
  // Committed links: out-link points outside the isolated home and in-link points to a.txt.
  // dangling is never committed.
  std::filesystem::create_symlink(outside.at("secret.txt"), repo + "/out-link");
  std::filesystem::create_symlink("a.txt", repo + "/in-link");
  git({repo, {"add", "out-link", "in-link"}});
  git({repo, {"commit", "-q", "-m", "links"}});
  write(repo + "/gone.txt", "gone\n");
  git({repo, {"add", "gone.txt"}});
  git({repo, {"commit", "-q", "-m", "gone"}});
  std::filesystem::remove(repo + "/gone.txt");

  std::filesystem::create_symlink(repo + "/nowhere", repo + "/dangling");
  // A path git reports must never read as deleted only because its text cannot be read.
  constexpr bool kUnreadable = true;
  // unreadable defaults to false, so only the refused rows need to set it.
  struct Case {
    const char* what;
    std::string path, head, working;
    bool unreadable = false;
  };
  // For a committed link, head holds the link target as git stores it. out-link's head is
  // therefore the outside path while its working text is refused, and in-link's working text
  // follows the link to a.txt. A path that never existed reads as empty and readable, not as
  // refused.
  const std::vector<Case> cases = {
      {"unchanged, ending with a newline", "a.txt", "one\ntwo\n", "one\ntwo\n"},
      {"in a folder", "sub/b.txt", "b\n", "b\n"},
      {"not in HEAD", "new.txt", "", "fresh\n"},
      {"deleted on disk", "gone.txt", "gone\n", ""},
      {"never there", "none/such.txt", "", ""},
      {"a folder is no file", "sub", "", "", kUnreadable},
      {"absolute", repo + "/a.txt", "", "", kUnreadable},
      {"climbing out", "../beside.txt", "", "", kUnreadable},
      {"climbing out and back", "sub/../a.txt", "", "", kUnreadable},
      {"a link out of the repository", "out-link", outside.at("secret.txt"), "", kUnreadable},
      {"a link inside it", "in-link", "a.txt", "one\ntwo\n"},
      {"a link leading nowhere", "dangling", "", "", kUnreadable},
      {"not UTF-8 on disk", "latin1.txt", "", "", kUnreadable},
      {"NUL in the path", std::string("a.txt\0x", 7), "", "", kUnreadable},
  };
  // The scope admits the isolated home, which holds the repository, but not the outside temporary
  // folder.
  const tovren::shell::FsScope scope = tovren::testing::homeScope(git_.home());
  for (const Case& c : cases) {
    const FileDiff diff = git_diff_file(scope, repo, c.path);
    // The path comes back exactly as asked, even the absolute one and the one cut by a NUL.
    EXPECT_EQ(diff.path, c.path) << c.what;
    EXPECT_EQ(diff.head, c.head) << c.what;
    EXPECT_EQ(diff.working, c.working) << c.what;
    EXPECT_EQ(diff.unreadable, c.unreadable) << c.what;
  }
}

TEST_F(RealGit, DiffReadsOnlyWithinTheScope) {
  // A repository at "/" would otherwise let "etc/passwd" through.
  const tovren::shell::FsScope scope = tovren::testing::homeScope(git_.home());
  // With the repository at "/", the scope alone keeps the file from being read.
  EXPECT_EQ(git_diff_file(scope, "/", "etc/passwd").working, "");
  EXPECT_TRUE(git_diff_file(scope, "/", "etc/passwd").unreadable);
  const std::string repo = committed();
  const tovren::shell::FsScope elsewhere = tovren::testing::homeScope(TempFolder().at(""));
  // The scope no longer covers the repository, so the working text is refused while head still
  // comes from git.
  const FileDiff refused = git_diff_file(elsewhere, repo, "a.txt");
  EXPECT_EQ(refused.working, "");
  EXPECT_TRUE(refused.unreadable);
  EXPECT_EQ(refused.head, "one\ntwo\n");
  // A deleted file shows its deletion, whether or not the scope would admit it.
  std::filesystem::remove(repo + "/a.txt");
  const FileDiff deleted = git_diff_file(elsewhere, repo, "a.txt");
  EXPECT_EQ(deleted.working, "");
  // A file missing from disk reads as deleted, not as unreadable, even though the scope would
  // refuse it.
  EXPECT_FALSE(deleted.unreadable);
}

TEST_F(RealGit, DiffFromAFolderInsideTakesPathsFromTheTop) {
  const std::string repo = committed();
  TempFolder outside;
  write(outside.at("secret.txt"), "secret\n");
  write(git_.home() + "/beside.txt", "beside\n");
  std::filesystem::create_symlink(outside.at("secret.txt"), repo + "/out-link");
  git({repo, {"add", "out-link"}});
  git({repo, {"commit", "-q", "-m", "link"}});
  const std::string opened = repo + "/sub";
  write(repo + "/a.txt", "one\nzwei\n");
  write(opened + "/b.txt", "b, edited\n");
  // A file under the opened folder with the name of one at the top, which is not that file.
  write(opened + "/a.txt", "decoy\n");
  // An uncommitted link from the opened folder up to the top a.txt.
  std::filesystem::create_symlink("../a.txt", opened + "/up-link");

  write(repo + "/new-beside.txt", "new\n");
  write(repo + "/gone.txt", "gone\n");
  git({repo, {"add", "gone.txt"}});
  git({repo, {"commit", "-q", "-m", "gone"}});
  std::filesystem::remove(repo + "/gone.txt");

  using tovren::shell::FsScope;
  const FsScope home = tovren::testing::homeScope(git_.home());
  // Admits only the opened folder and what lies beneath it, so top-level files fall outside this
  // scope.
  const FsScope picked({{opened}, {opened + "/**"}}, git_.home());
  constexpr bool kUnreadable = true;
  struct Case {
    const char* what;
    // Held by reference: home and picked outlive the table.
    const FsScope& scope;
    std::string path, head, working;
    bool unreadable = false;
  };
  // "./a.txt" resolves from the top. "../a.txt" climbs out of the top even though from sub it
  // would reach a.txt. sub/up-link has no head because it is uncommitted, and its working text
  // follows the link under home but is refused under picked. The deleted gone.txt reads as a
  // deletion even outside picked.
  const std::vector<Case> cases = {
      {"in the opened folder", home, "sub/b.txt", "b\n", "b, edited\n"},
      {"beside it", home, "a.txt", "one\ntwo\n", "one\nzwei\n"},
      {"from the current folder", home, "./a.txt", "one\ntwo\n", "one\nzwei\n"},
      {"a link out of the opened folder", home, "sub/up-link", "", "one\nzwei\n"},
      {"climbing out of the top", home, "../beside.txt", "", "", kUnreadable},
      {"climbing out of the top, not of the opened folder", home, "../a.txt", "", "", kUnreadable},
      {"climbing out and back", home, "sub/../a.txt", "", "", kUnreadable},
      {"a link out of the work tree", home, "out-link", outside.at("secret.txt"), "", kUnreadable},
      {"in the opened folder, all the scope admits", picked, "sub/b.txt", "b\n", "b, edited\n"},
      {"beside it, outside the scope", picked, "a.txt", "one\ntwo\n", "", kUnreadable},
      {"new beside it, outside the scope", picked, "new-beside.txt", "", "", kUnreadable},
      {"deleted beside it, outside the scope", picked, "gone.txt", "gone\n", ""},
      {"a link out of the scope", picked, "sub/up-link", "", "", kUnreadable},
  };
  for (const Case& c : cases) {
    const FileDiff diff = git_diff_file(c.scope, opened, c.path);
    EXPECT_EQ(diff.head, c.head) << c.what;
    EXPECT_EQ(diff.working, c.working) << c.what;
    EXPECT_EQ(diff.unreadable, c.unreadable) << c.what;
  }

  // Outside any work tree the path is taken from the folder itself.
  std::filesystem::create_directory(git_.home() + "/plain");
  write(git_.home() + "/plain/x.txt", "x\n");
  // With no work tree, the path is read relative to the folder that was passed in.
  EXPECT_EQ(git_diff_file(home, git_.home() + "/plain", "x.txt").working, "x\n");
}

}  // namespace
