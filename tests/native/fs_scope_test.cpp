/*
 * Checks FsScope, which decides which absolute paths a home folder and any picked files or folders
 * admit, against a real temporary tree. allows answers yes or no. resolve answers the canonical
 * path, following links, or throws with outsideScopeText. resolveEntry judges the last component
 * as itself, so a link inside home is admitted as the link. The fixture builds a fresh tree under
 * a mkdtemp folder for each test and removes it afterward. grantedScope uses the rules of a
 * default AccessGrants with home set to that tree's home folder.
 */
#include "shell/core/fs_scope.h"

#include "shell/core/file_operations.h"
#include "error_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tovren::config::AccessGrants;
using tovren::config::ScopeRule;
using tovren::shell::FsScope;
using tovren::shell::outsideScopeText;

struct Case {
  const char* what;
  std::string path;
  bool allowed;
};

// A temporary tree with a home folder and a folder outside it:
//   home/notes.txt  home/sub/deep.txt  home/link -> outside  home/dangling -> nowhere
//   outside/secret.txt  outside/picked.txt  outside/beside.txt
//   outside/pickdir/inner.txt  outside/pickdir-x/file.txt
class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in the buffer it is given, which is why the pattern's own
    // storage is passed and then read back as the root.
    std::string pattern = (fs::temp_directory_path() / "fs-scope-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"home/sub", "outside/pickdir", "outside/pickdir-x"}) {
      fs::create_directories(root_ / dir);
    }
    for (const char* file :
         {"home/notes.txt", "home/sub/deep.txt", "outside/secret.txt", "outside/picked.txt",
          "outside/beside.txt", "outside/pickdir/inner.txt", "outside/pickdir-x/file.txt"}) {
      std::ofstream(root_ / file) << "x";
    }
    // A link from inside home to the outside folder, used by the escape cases.
    fs::create_directory_symlink(root_ / "outside", root_ / "home/link");
    fs::create_symlink(root_ / "nowhere", root_ / "home/dangling");
  }

  void TearDown() override { fs::remove_all(root_); }

  std::string at(const std::string& relative) const { return (root_ / relative).string(); }

  // The scope from the rules of a default AccessGrants, with home set to this tree's home folder.
  FsScope grantedScope() const { return FsScope(AccessGrants().fsScope(), at("home")); }

  static void expectCases(const FsScope& scope, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(scope.allows(c.path), c.allowed) << c.what << ": " << c.path;
    }
  }

  fs::path root_;
};

TEST_F(FsScopeTest, HomeFolderAndBelowOnly) {
  // Paths are judged by where they really lead: dot segments and links are resolved, so ".."
  // escapes and the home link to outside are refused. Paths that do not exist yet are admitted
  // while they stay under home, but not behind a missing folder that ".." climbs out of. Relative
  // paths, the empty path and a path carrying a NUL byte are refused.
  expectCases(
      grantedScope(),
      {
          {"home itself", at("home"), true},
          {"home with a trailing slash", at("home/"), true},
          {"file in home", at("home/notes.txt"), true},
          {"file deeper in home", at("home/sub/deep.txt"), true},
          {"dot segments staying inside", at("home/sub/./../notes.txt"), true},
          {"new file in home", at("home/new.txt"), true},
          {"new file in a new folder in home", at("home/new/dir/file.txt"), true},
          {"parent of home", root_.string(), false},
          {"file system root", "/", false},
          {"file outside home", at("outside/secret.txt"), false},
          {"new file outside home", at("outside/new.txt"), false},
          {"escape with ..", at("home/../outside/secret.txt"), false},
          {"escape with .. from deeper", at("home/sub/../../outside/secret.txt"), false},
          {"escape with .. behind a missing folder", at("home/missing/../../outside/secret.txt"),
           false},
          {"symlink from home to outside", at("home/link"), false},
          {"file through that symlink", at("home/link/secret.txt"), false},
          {"new file through that symlink", at("home/link/new.txt"), false},
          {"dangling symlink in home", at("home/dangling"), false},
          {"file used as a folder", at("home/notes.txt/x"), false},
          {"relative path", "notes.txt", false},
          {"relative path with folders", "home/notes.txt", false},
          {"empty path", "", false},
          {"path with a NUL byte", at("home/notes.txt") + std::string(1, '\0') + "/../../x", false},
      });
}

TEST_F(FsScopeTest, PickedFilesAndFoldersJoinTheScope) {
  FsScope scope = grantedScope();
  // The flag marks a pick as a folder, whose whole subtree joins the scope, or as a single file.
  scope.allowPicked(at("outside/picked.txt"), false);
  scope.allowPicked(at("outside/pickdir/"), true);
  // Folder picks match whole path components, so pickdir-x is not admitted. The picked file is
  // admitted by its real location even when reached through the home link.
  expectCases(
      scope,
      {
          {"picked file", at("outside/picked.txt"), true},
          {"file beside the picked one", at("outside/beside.txt"), false},
          {"folder of the picked file", at("outside"), false},
          {"picked folder", at("outside/pickdir"), true},
          {"file below the picked folder", at("outside/pickdir/inner.txt"), true},
          {"new file in the picked folder", at("outside/pickdir/new.txt"), true},
          {"picked file through the home symlink", at("home/link/picked.txt"), true},
          {"folder sharing the picked folder's prefix", at("outside/pickdir-x/file.txt"), false},
          {"escape from the picked folder", at("outside/pickdir/../secret.txt"), false},
          {"home still in scope", at("home/notes.txt"), true},
      });
}

TEST_F(FsScopeTest, NewFileChosenInSaveDialogIsAdmittedOnceItExists) {
  FsScope scope = grantedScope();
  // A pick from a save dialog may not exist yet. It is admitted before and after the file is
  // created, but never as a folder.
  scope.allowPicked(at("outside/saved.txt"), false);
  EXPECT_TRUE(scope.allows(at("outside/saved.txt")));
  EXPECT_FALSE(scope.allows(at("outside/saved.txt/inner.txt")));
  std::ofstream(root_ / "outside/saved.txt") << "saved";
  EXPECT_TRUE(scope.allows(at("outside/saved.txt")));
  EXPECT_FALSE(scope.allows(at("outside/secret.txt")));
}

TEST_F(FsScopeTest, UnresolvablePicksAdmitNothing) {
  FsScope scope = grantedScope();
  // A relative pick and a pick through a dangling link add nothing to the scope.
  scope.allowPicked("outside/secret.txt", false);
  scope.allowPicked(at("home/dangling"), true);
  expectCases(scope, {
                         {"file named by the relative pick", at("outside/secret.txt"), false},
                         {"target of the dangling pick", at("nowhere"), false},
                     });
}

TEST_F(FsScopeTest, UnusableHomeFolderAdmitsNothing) {
  // An empty or relative home admits nothing at all, not even the file system root.
  for (const char* home : {"", "relative/home"}) {
    FsScope scope(AccessGrants().fsScope(), home);
    EXPECT_FALSE(scope.allows(at("home/notes.txt"))) << "home " << home;
    EXPECT_FALSE(scope.allows("/")) << "home " << home;
  }
}

TEST(FsScopePatterns, OnlyPathsAndEverythingBelowAreUnderstood) {
  // Wildcard patterns are rejected with invalid_argument when the scope is built, not when it is
  // used.
  for (const char* pattern : {"$HOME/*.txt", "$HOME/?", "/tmp/[ab]", "$HOME/**/x"}) {
    EXPECT_THROW(FsScope({ScopeRule{pattern}}, "/tmp"), std::invalid_argument) << pattern;
  }
}

}  // namespace

namespace {

using tovren::testing::errorOf;

TEST_F(FsScopeTest, WorkGoesWhereTheCheckResolvedEvenIfALinkIsSwappedAfterIt) {
  const FsScope scope = grantedScope();
  fs::create_directory_symlink(at("home/sub"), at("home/swapped"));
  // resolve answers the canonical target, home/sub/deep.txt. Work done on that string goes there
  // even after the link is pointed outside, and the outside folder is left untouched.
  const std::string resolved = scope.resolve(at("home/swapped/deep.txt"));
  EXPECT_EQ(resolved, fs::canonical(at("home/sub/deep.txt")).string());
  // Between check and work the link is turned to lead outside.
  fs::remove(at("home/swapped"));
  fs::create_directory_symlink(at("outside"), at("home/swapped"));
  std::ofstream(resolved) << "written";
  EXPECT_EQ(tovren::shell::readTextFile(resolved), "written");
  std::ifstream secret(at("outside/secret.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "x");
  EXPECT_FALSE(fs::exists(at("outside/deep.txt")));
}

TEST_F(FsScopeTest, ResolveAnswersTheRealPathOrRefuses) {
  const FsScope scope = grantedScope();
  const std::string home = fs::canonical(at("home")).string();
  EXPECT_EQ(scope.resolve(at("home/sub/../notes.txt")), home + "/notes.txt");
  // A path that does not exist yet resolves under the canonical home, while paths that lead
  // outside, dangle or are relative throw.
  EXPECT_EQ(scope.resolve(at("home/new/file.txt")), home + "/new/file.txt");
  for (const std::string& path : {at("home/link/secret.txt"), at("outside/secret.txt"), at("home/dangling"),
                                  std::string("relative.txt")}) {
    EXPECT_EQ(errorOf([&] { scope.resolve(path); }), outsideScopeText(path)) << path;
  }
}

TEST_F(FsScopeTest, AnEntryIsJudgedAsItselfNotAsWhatItLeadsTo) {
  const FsScope scope = grantedScope();
  const std::string home = fs::canonical(at("home")).string();
  // Only the last component is left unresolved, so a link or a dangling link inside home is
  // admitted as itself, and a trailing slash is dropped. Paths ending in ".." or ".", the root and
  // relative paths are refused.
  const std::vector<std::pair<std::string, std::string>> admitted{
      {at("home/link"), home + "/link"},  // leads outside, but the link itself lies inside
      {at("home/link/"), home + "/link"},
      {at("home/dangling"), home + "/dangling"},
      {at("home/sub/deep.txt"), home + "/sub/deep.txt"},
  };
  for (const auto& [path, entry] : admitted) EXPECT_EQ(scope.resolveEntry(path), entry) << path;
  for (const std::string& path : {at("home/link/secret.txt"), at("outside/secret.txt"), at("home/sub/.."),
                                  at("home/."), std::string("/"), std::string("notes.txt")}) {
    EXPECT_EQ(errorOf([&] { scope.resolveEntry(path); }), outsideScopeText(path)) << path;
  }
  // Removing the link takes the link, never what it leads to.
  tovren::shell::removePath(scope.resolveEntry(at("home/link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("home/link"))));
  EXPECT_TRUE(fs::exists(at("outside/secret.txt")));
}

}  // namespace
