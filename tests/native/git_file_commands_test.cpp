/*
 * Checks read_file and write_file against an FsScope rooted at a temporary home, with a second
 * temporary folder outside it. The fixture fills home with a file of raw bytes, a file that is not
 * UTF-8, a subfolder, a FIFO and a link pointing outside. Each test enters home through InFolder
 * so that relative paths resolve there. Failures arrive as runtime_error texts, checked word for
 * word, including the "(os error N)" suffixes.
 */
#include "git/file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "error_text.h"
#include "git_test_support.h"

namespace {

using namespace tovren::git;
using tovren::testing::TempFolder;
using tovren::testing::errorOf;

// Runs with the current folder at `folder`, as the host may be started from anywhere.
class InFolder {
 public:
  // old_ is captured in the initializer before the folder changes, so the destructor can return to
  // it.
  explicit InFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // Restores the folder at the end of the scope, so later tests start where they began.
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class FileCommands : public ::testing::Test {
 protected:
  FileCommands() {
    std::filesystem::create_directory(home_.at("sub"));
    // The mixed line ending and the multibyte bytes must come back byte for byte unchanged.
    home_.file("a.txt", "h\xC3\xA9llo\r\n\xEF\xBB\xBFkept");
    home_.file("latin1.txt", "caf\xE9");
    home_.file("sub/inner.txt", "inner");
    outside_.file("secret.txt", "secret");
    ::mkfifo(home_.at("fifo").c_str(), 0600);
    // The link lies inside home but points at the outside secret, so following it must be refused.
    std::filesystem::create_symlink(outside_.at("secret.txt"), home_.at("link-out"));
  }

  TempFolder home_;
  TempFolder outside_;
  // Declared after home_, so home_ already exists when the scope is built from its path.
  tovren::shell::FsScope scope_ = tovren::testing::homeScope(home_.at(""));
};

TEST_F(FileCommands, ReadFile) {
  struct Case {
    const char* what;
    std::string path;
    std::string answer;  // the text, or "error: " and the rejection
  };
  const InFolder inHome(home_.at(""));
  const std::string outsideSecret = outside_.at("secret.txt");
  // A FIFO is refused at once instead of blocking on open. A refused link is named by its own
  // path, not its target. The climbing path joins ".." to a folder name beside home, and the error
  // repeats the joined text with ".." kept.
  const std::vector<Case> cases = {
      {"bytes unchanged", home_.at("a.txt"), "h\xC3\xA9llo\r\n\xEF\xBB\xBFkept"},
      {"relative to the current folder", "sub/inner.txt", "inner"},
      {"invalid UTF-8", "latin1.txt", "error: stream did not contain valid UTF-8"},
      {"missing", "nope.txt", "error: No such file or directory (os error 2)"},
      {"a folder", "sub", "error: Is a directory (os error 21)"},
      {"a FIFO answers at once", "fifo", "error: not a regular file"},
      {"outside the scope", outsideSecret,
       "error: access to " + outsideSecret + " is not allowed: it lies outside the file-system scope"},
      {"a link out of the scope", "link-out",
       "error: access to " + home_.at("link-out") + " is not allowed: it lies outside the file-system scope"},
      {"climbing out", "../" + std::filesystem::path(outside_.at("")).parent_path().filename().string(),
       "error: access to " + home_.at("../") +
           std::filesystem::path(outside_.at("")).parent_path().filename().string() +
           " is not allowed: it lies outside the file-system scope"},
      {"NUL in the path", std::string("a.txt\0x", 7), "error: the path contains a NUL character"},
  };
  for (const Case& c : cases) {
    std::string answer;
    try {
      // read_file either returns the text or throws. The catch turns a throw into the "error: "
      // form the table expects.
      answer = read_file(scope_, c.path);
    } catch (const std::runtime_error& error) {
      answer = std::string("error: ") + error.what();
    }
    EXPECT_EQ(answer, c.answer) << c.what;
  }
}

TEST_F(FileCommands, WriteFile) {
  const InFolder inHome(home_.at(""));
  // Empty content truncates the file rather than leaving its old text.
  write_file(scope_, "a.txt", "");
  EXPECT_EQ(TempFolder::contentsOf(home_.at("a.txt")), "");
  write_file(scope_, home_.at("sub/new.txt"), "new \xE2\x9C\x93\n");
  EXPECT_EQ(TempFolder::contentsOf(home_.at("sub/new.txt")), "new \xE2\x9C\x93\n");
  write_file(scope_, "sub/new.txt", "again");
  EXPECT_EQ(TempFolder::contentsOf(home_.at("sub/new.txt")), "again");
  // A write replaces the FIFO instead of waiting for a reader.
  write_file(scope_, "fifo", "file now");
  EXPECT_EQ(TempFolder::contentsOf(home_.at("fifo")), "file now");

  // A write into a missing folder fails and does not create that folder.
  EXPECT_EQ(errorOf([&] { write_file(scope_, "missing/x.txt", "x"); }), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(home_.at("missing")));
  EXPECT_EQ(errorOf([&] { write_file(scope_, "sub", "x"); }), "Is a directory (os error 21)");
  const std::string planted = outside_.at("planted.txt");
  // The write is refused before anything is created outside the scope.
  EXPECT_EQ(errorOf([&] { write_file(scope_, planted, "x"); }),
            "access to " + planted + " is not allowed: it lies outside the file-system scope");
  EXPECT_FALSE(std::filesystem::exists(planted));
  // The NUL is caught before the path is used, so a.txt, the part before the NUL, is left
  // untouched.
  EXPECT_EQ(errorOf([&] { write_file(scope_, std::string("a.txt\0x", 7), "x"); }),
            "the path contains a NUL character");
  EXPECT_EQ(TempFolder::contentsOf(home_.at("a.txt")), "") << "the cut-short path is not written";
  EXPECT_EQ(TempFolder::contentsOf(outside_.at("secret.txt")), "secret");
}

}  // namespace
