// A folder of a checked path swapped for a link between the check and the work: every operation
// refuses it instead of following the link, and the work reaches the folder the walk opened.
#include "shell/core/path_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "error_text.h"
#include "shell/core/file_operations.h"
#include "shell/core/fs_scope.h"
#include "shell/core/line_reader.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tovren::shell;
using tovren::testing::errorOf;
using tovren::testing::TempFolder;

// home/a/b/c/file.txt inside the scope, and the same tree outside it with other contents, for a
// swapped folder to lead to.
struct Tree {
  // Both sides get the same folders, but the file texts differ, "home text" and "outside text", so
  // a read or write that reaches outside shows up.
  Tree() {
    for (const char* side : {"home", "outside"}) {
      fs::create_directories(folder.at(std::string(side) + "/a/b/c"));
      folder.file(std::string(side) + "/a/b/c/file.txt", std::string(side) + " text");
    }
  }

  // Puts a link to the same folder outside in place of home's `relative` ("a", "a/b" or "a/b/c");
  // the real folder is kept aside.
  void swap(const std::string& relative) const {
    // The real folder is renamed to "aside", so work that stays on the folder it opened lands
    // there. "aside" is a single name, so each Tree can be swapped only once.
    fs::rename(folder.at("home/" + relative), folder.at("aside"));
    fs::create_directory_symlink(folder.at("outside/" + relative), folder.at("home/" + relative));
  }

  // What lies outside, which no operation may change.
  std::vector<std::string> outside() const {
    // Lists each entry's path relative to "outside", plus the contents of each regular file. The
    // list is sorted, so the iteration order of the directory does not matter.
    std::vector<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder.at("outside"))) {
      std::string line = fs::relative(entry.path(), folder.at("outside")).string();
      if (entry.is_regular_file()) line += "=" + TempFolder::contentsOf(entry.path().string());
      tree.push_back(line);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
  }

  std::string home(const std::string& relative) const { return folder.at("home/" + relative); }

  TempFolder folder;
  // The scope grants the home folder and everything below it, and nothing under "outside".
  FsScope scope{{{"$HOME"}, {"$HOME/**"}}, folder.at("home")};
};

struct Operation {
  const char* what;
  std::string path;  // below home
  std::function<void(const std::string&)> run;
};

// Each operation runs on a path the scope has already resolved. Together they cover writing,
// reading, listing, removal, folder creation and the existence check.
std::vector<Operation> operations() {
  return {
      {"replacing a file", "a/b/c/file.txt", [](const std::string& p) { writeFileAtomically(p, "replaced"); }},
      {"writing a new file", "a/b/c/new.txt", [](const std::string& p) { writeFileAtomically(p, "new"); }},
      {"reading a file", "a/b/c/file.txt", [](const std::string& p) { readTextFile(p); }},
      {"reading a regular file", "a/b/c/file.txt", [](const std::string& p) { readRegularFile(p); }},
      {"reading bytes", "a/b/c/file.txt", [](const std::string& p) { readFileBytes(p); }},
      {"reading lines", "a/b/c/file.txt", [](const std::string& p) { LineReader reader(p); }},
      {"listing a folder", "a/b/c", [](const std::string& p) { readDirectory(p); }},
      {"removing a file", "a/b/c/file.txt", [](const std::string& p) { removePath(p); }},
      {"making a folder", "a/b/c/d", [](const std::string& p) { makeDirectory(p, false); }},
      {"making folders", "a/b/c/d/e", [](const std::string& p) { makeDirectory(p, true); }},
      {"checking a file", "a/b/c/file.txt", [](const std::string& p) { pathExists(p); }},
  };
}

TEST(SwappedFolder, EveryOperationRefusesALinkSwappedInAfterTheCheck) {
  // The reference listing comes from a Tree that is never swapped.
  const std::vector<std::string> untouched = Tree().outside();
  for (const char* folder : {"a", "a/b", "a/b/c"}) {
    for (const Operation& operation : operations()) {
      // Each pair of swapped folder and operation gets its own Tree, since swap can run only once
      // and an earlier run would leave changes behind.
      const Tree tree;
      // The check runs while the tree is intact, and the swap follows it, so the operation meets a
      // link that the check never saw.
      const std::string checked = tree.scope.resolve(tree.home(operation.path));
      tree.swap(folder);
      EXPECT_THROW(operation.run(checked), LinkOnPath) << operation.what << " with " << folder << " swapped";
      EXPECT_EQ(tree.outside(), untouched) << operation.what << " with " << folder << " swapped";
    }
  }
}

// Here the swap happens inside within's callback. within then reports the original path as outside
// the scope, and the file outside keeps its text.
TEST(SwappedFolder, TheScopeRefusesItAsOutside) {
  const Tree tree;
  const std::string path = tree.home("a/b/c/file.txt");
  const auto swapThenWrite = [&](const std::string& checked) {
    tree.swap("a/b");
    writeFileAtomically(checked, "replaced");
  };
  EXPECT_EQ(errorOf([&] { tree.scope.within(path, swapThenWrite); }), outsideScopeText(path));
  EXPECT_EQ(TempFolder::contentsOf(tree.folder.at("outside/a/b/c/file.txt")), "outside text");
}

// walkToEntry opens the folders before the swap. openWalked works from what the walk holds, so the
// write lands in the folder now at "aside", and the file outside is unchanged.
TEST(SwappedFolder, WorkOnTheWalkedFolderStaysThereAfterASwap) {
  const Tree tree;
  const std::string path = tree.home("a/b/c/file.txt");
  const WalkedEntry entry = walkToEntry(path, "cannot write");
  tree.swap("a");
  const UniqueFd fd = openWalked(entry, O_WRONLY | O_TRUNC, "cannot write", path);
  ASSERT_EQ(::write(fd.get(), "walked", 6), 6);
  EXPECT_EQ(TempFolder::contentsOf(tree.folder.at("aside/b/c/file.txt")), "walked");
  EXPECT_EQ(TempFolder::contentsOf(tree.folder.at("outside/a/b/c/file.txt")), "outside text");
}

// A link that the scope resolves before the walk is allowed: the callback gets the real path,
// writes through it, and the link stays in place.
TEST(SwappedFolder, ALinkThatTheCheckResolvesInsideKeepsWorking) {
  const Tree tree;
  fs::create_directory_symlink(tree.home("a/b"), tree.home("shortcut"));
  tree.scope.within(tree.home("shortcut/c/file.txt"),
                    [](const std::string& real) { writeFileAtomically(real, "through"); });
  EXPECT_EQ(TempFolder::contentsOf(tree.home("a/b/c/file.txt")), "through");
  EXPECT_TRUE(fs::is_symlink(tree.home("shortcut")));
}

// A missing folder on the path fails with the system's own message, not LinkOnPath, and nothing is
// created.
TEST(SwappedFolder, AFolderThatIsMissingIsTheSystemsError) {
  const Tree tree;
  EXPECT_EQ(errorOf([&] { writeFileAtomically(tree.home("a/missing/x.txt"), "x"); }),
            "cannot write " + tree.home("a/missing/x.txt") + ": No such file or directory");
  EXPECT_FALSE(pathExists(tree.home("a/missing/x.txt")));
}

TEST(PathWalk, RefusesPathsThatAreNotPlain) {
  // A relative path and a path containing ".." are both refused with EINVAL's text before any
  // folder is opened.
  for (const char* path : {"relative/file.txt", "/tmp/../etc/passwd"}) {
    EXPECT_EQ(errorOf([&] { walkToEntry(path, "cannot read"); }),
              std::string("cannot read ") + path + ": Invalid argument")
        << path;
  }
}

}  // namespace
