/*
 * Tests the shell's file helpers against real files in a TempFolder: strict UTF-8 checking, text
 * and byte reads, atomic writes, directory listing, removal and folder creation. The file also
 * replaces the C library's write. The replacement passes straight through to the write system
 * call, except in a forked child that sets nonBlockingWritesRefused, where it answers EAGAIN for
 * non-blocking regular files to imitate such a file system. Ownership cases run the write in a
 * child through runUnprivileged, which drops to user and group 65534 when the run is root. Cases
 * that need root, or that need a non-root user, skip themselves by checking geteuid. Failures are
 * compared as message text through errorOf.
 */
#include "shell/core/file_operations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "error_text.h"
#include "temp_folder.h"

namespace {

// Set in a child that plays a file system (some FUSE and network ones) which honours O_NONBLOCK
// on a regular file and answers its write with EAGAIN.
bool nonBlockingWritesRefused = false;

// True only when the descriptor's flags can be read, O_NONBLOCK is set and fstat reports a regular
// file. Blocking opens, pipes and FIFOs are written normally.
bool refusesWrite(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  struct stat info {};
  return flags >= 0 && (flags & O_NONBLOCK) && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Takes the place of the C library's write for the whole binary, the shell's code included.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  // The flag is set only inside a forked child, so the parent's copy stays false and its writes
  // are never refused.
  if (nonBlockingWritesRefused && refusesWrite(fd)) {
    errno = EAGAIN;
    return -1;
  }
  // The system call is made directly because this definition takes the place of write; calling
  // write here would call this function again.
  return syscall(SYS_write, fd, buffer, count);
}

namespace {

namespace fs = std::filesystem;
using namespace tovren::shell;
using tovren::testing::TempFolder;
using tovren::testing::errorOf;

// Keeps the permission bits together with the setuid, setgid and sticky bits and drops the file
// type, so the result compares directly with values such as 0644.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(StrictUtf8, AcceptsOnlyWellFormedText) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // std::string(…, n) keeps the embedded NULs that a plain literal would stop at. The case with an
  // invalid byte after a NUL shows the check covers the whole length, not just the text up to the
  // first NUL.
  const std::vector<Case> cases{
      {"empty", "", true},
      {"ASCII", "plain text\n", true},
      {"two, three and four byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"NUL characters", std::string("a\0b\0", 4), true},
      {"invalid after a NUL", std::string("a\0\xFF", 3), false},
      {"a lone continuation byte", "a\x80", false},
      {"a truncated sequence at the end", "\xE2\x82", false},
      {"an overlong slash", "\xC0\xAF", false},
      {"a UTF-16 surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"Latin-1 text", "caf\xE9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isStrictUtf8(c.bytes), c.valid) << c.what;
}

TEST(ReadTextFile, AnswersUtf8TextAndRefusesAnythingElse) {
  TempFolder folder;
  const std::string good = folder.file("good.txt", "na\xC3\xAFve\r\n");
  const std::string bad = folder.file("bad.txt", "caf\xE9");
  // The CRLF comes back unchanged, so no line endings are translated.
  EXPECT_EQ(readTextFile(good), "na\xC3\xAFve\r\n");
  // readTextFile refuses bytes that are not UTF-8, while readFileBytes still returns them. The
  // missing-file message ends with the system's error text.
  EXPECT_EQ(errorOf([&] { readTextFile(bad); }), "cannot read " + bad + " as text: it is not valid UTF-8");
  EXPECT_EQ(readFileBytes(bad), (std::vector<std::uint8_t>{'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(errorOf([&] { readTextFile(folder.at("missing.txt")); }),
            "cannot read " + folder.at("missing.txt") + ": No such file or directory");
}

TEST(WriteFileAtomically, KeepsThePermissionsOfTheFileItReplaces) {
  TempFolder folder;
  // Each mode is set on an existing file before it is replaced, so the expected mode is the old
  // file's and not one derived from the umask.
  for (const mode_t mode : {0600, 0640, 0755}) {
    const std::string path = folder.file("file-" + std::to_string(mode), "old");
    chmod(path.c_str(), mode);
    writeFileAtomically(path, "new contents");
    EXPECT_EQ(TempFolder::contentsOf(path), "new contents");
    EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
  }
}

TEST(WriteFileAtomically, GivesANewFileTheUsualPermissions) {
  TempFolder folder;
  // 0640 is what 0666 masked by 027 gives. The umask is restored before the checks so that a
  // failed expectation cannot leave it changed for later tests.
  const mode_t previous = umask(027);
  writeFileAtomically(folder.at("new.txt"), "hello");
  umask(previous);
  EXPECT_EQ(TempFolder::contentsOf(folder.at("new.txt")), "hello");
  EXPECT_EQ(modeOf(folder.at("new.txt")), 0640u);
}

// The paths it is given are resolved by a check; a link at one was put there since, and following
// it would write wherever it leads. (A caller that means to write through a link resolves it first.)
TEST(WriteFileAtomically, ReplacesASymlinkItselfAndLeavesWhatItLeadsTo) {
  TempFolder folder;
  const std::string target = folder.file("target.txt", "old");
  // Afterward the link is a regular file holding the new text, and its former target still holds
  // "old".
  fs::create_symlink(target, folder.at("link.txt"));
  writeFileAtomically(folder.at("link.txt"), "new");
  EXPECT_FALSE(fs::is_symlink(folder.at("link.txt")));
  EXPECT_EQ(TempFolder::contentsOf(folder.at("link.txt")), "new");
  EXPECT_EQ(TempFolder::contentsOf(target), "old");
}

// Each case makes the write fail and answers how to undo that.
struct FailingWrite {
  const char* what;
  bool needsUnprivileged;  // root may write anywhere
  std::function<std::function<void()>(const TempFolder&)> provoke;
};

TEST(WriteFileAtomically, LeavesTheOldFileIntactWhenTheWriteFails) {
  const std::vector<FailingWrite> cases{
      {"the file size limit is reached midway", false,
       [](const TempFolder&) -> std::function<void()> {
         // The limit becomes 16 bytes, so the 4096-byte write stops partway. SIGXFSZ is ignored so
         // the process gets an EFBIG error instead of being killed. The returned closure restores
         // both the limit and the previous handler.
         rlimit previous{};
         getrlimit(RLIMIT_FSIZE, &previous);
         rlimit small = previous;
         small.rlim_cur = 16;
         setrlimit(RLIMIT_FSIZE, &small);
         auto handler = std::signal(SIGXFSZ, SIG_IGN);
         return [previous, handler] {
           setrlimit(RLIMIT_FSIZE, &previous);
           std::signal(SIGXFSZ, handler);
         };
       }},
      {"the file is write-protected", true,
       [](const TempFolder& folder) -> std::function<void()> {
         const std::string file = folder.at("dir/file.txt");
         // A 0444 file refuses writes to ordinary users. Root bypasses that, which is why this
         // case needs an unprivileged run.
         chmod(file.c_str(), 0444);
         return [file] { chmod(file.c_str(), 0644); };
       }},
  };
  for (const FailingWrite& c : cases) {
    if (c.needsUnprivileged && geteuid() == 0) continue;
    TempFolder folder;
    fs::create_directory(folder.at("dir"));
    const std::string path = folder.file("dir/file.txt", "the old contents");
    const std::function<void()> undo = c.provoke(folder);
    const std::string error = errorOf([&] { writeFileAtomically(path, std::string(4096, 'x')); });
    // The undo runs before the expectations so that a failing check cannot leave the size limit or
    // the read-only file in place for later cases.
    undo();
    // rfind with position 0 checks only the start of the message; the system's error text after ":
    // " is not compared.
    EXPECT_EQ(error.rfind("cannot write " + path + ": ", 0), 0u) << c.what << ": " << error;
    EXPECT_EQ(TempFolder::contentsOf(path), "the old contents") << c.what;
    // Only file.txt may remain in dir; a second entry would be a leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.at("dir")), fs::directory_iterator()), 1)
        << c.what << ": a temporary file was left behind";
  }
}

// Runs `work` in a child, as an unprivileged user when the tests run as root. A child that
// blocks is ended by an alarm, so a write that hangs fails the test instead of the whole run.
// Answers whether it finished without throwing.
bool runUnprivileged(const std::function<void()>& work) {
  // The child must leave through _exit so it never runs the parent's test teardown or atexit
  // handlers on its copy of the process. Exit status 2 means the privileges could not be dropped,
  // and 1 means work threw.
  const pid_t child = fork();
  if (child == 0) {
    // The group is dropped before the user, because after setuid to an ordinary user the process
    // may no longer change its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    // If the alarm fires, its default action kills the child, WIFEXITED is false, and the call
    // answers false.
    alarm(10);
    try {
      work();
    } catch (const std::exception& error) {
      // The message goes to stderr so the parent's test log shows why the child failed.
      std::fprintf(stderr, "%s\n", error.what());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Compares owner and group together through the defaulted ==.
struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};

Owner ownerOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return {info.st_uid, info.st_gid};
}

std::size_t entriesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomically, KeepsOwnerAndGroupOrWritesInPlace) {
  enum class Target { file, fifo, fifoWithReader };
  struct Case {
    const char* what;
    bool root;  // a case that needs somebody else's file, which only root can set up
    mode_t folderMode;
    Target target;
    bool nonBlockingWritesRefused;  // by the file system
  };
  // A 0555 folder leaves no room for a temporary file beside the target, so the write has to go
  // into the file itself. In the 0777 case the child could rename a file over the original, but
  // that file would belong to the child; the owner check demands the original owner stay. FIFOs
  // must be refused whether or not anyone reads them.
  const std::vector<Case> cases{
      {"a writable file in a folder we may not write", false, 0555, Target::file, false},
      {"a writable file in a folder we may not write, on a file system that refuses non-blocking writes", false, 0555,
       Target::file, true},
      {"somebody else's writable file, in a folder we may write", true, 0777, Target::file, false},
      {"a FIFO nobody reads, in a folder we may not write", false, 0555, Target::fifo, false},
      {"a FIFO somebody reads, in a folder we may not write", false, 0555, Target::fifoWithReader, false},
  };
  for (const Case& c : cases) {
    // Root-only cases are skipped when not root; the others run either way, because
    // runUnprivileged drops to 65534 only under root.
    if (c.root && geteuid() != 0) continue;
    TempFolder folder;
    fs::create_directory(folder.at("dir"));
    const std::string path = folder.at("dir/file.txt");
    if (c.target == Target::file)
      folder.file("dir/file.txt", "old");
    else
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // 0666 lets the child's user write the entry itself. The mode check at the end expects it
    // unchanged.
    chmod(path.c_str(), 0666);
    const Owner before = ownerOf(path);
    // Held open for reading, so that opening for writing does not fail at once.
    const int reader = c.target == Target::fifoWithReader ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Lets the child's user pass through the temporary folder into dir.
    chmod(folder.at("").c_str(), 0755);
    // The folder mode is applied last because the setup above still needed to create entries in
    // dir.
    chmod(folder.at("dir").c_str(), c.folderMode);
    const bool wrote = runUnprivileged([&] {
      nonBlockingWritesRefused = c.nonBlockingWritesRefused;
      // A file must be written; a FIFO must be refused with exactly this message. Any other answer
      // throws, so the child exits with 1.
      if (c.target == Target::file) return writeFileAtomically(path, "new contents");
      const std::string error = errorOf([&] { writeFileAtomically(path, "new contents"); });
      if (error != "cannot write " + path + ": not a regular file") throw std::runtime_error("answered: " + error);
    });
    if (reader >= 0) close(reader);
    // dir is made writable again before the checks so it can be listed, and removed afterward.
    chmod(folder.at("dir").c_str(), 0755);
    EXPECT_TRUE(wrote) << c.what;
    if (c.target == Target::file) {
      EXPECT_EQ(TempFolder::contentsOf(path), "new contents") << c.what;
    } else {
      EXPECT_TRUE(fs::is_fifo(path)) << c.what;
    }
    EXPECT_TRUE(ownerOf(path) == before) << c.what;
    EXPECT_EQ(modeOf(path), 0666u) << c.what;
    // Exactly one entry shows that no temporary file was left in dir.
    EXPECT_EQ(entriesIn(folder.at("dir")), 1u) << c.what << ": a temporary file was left behind";
  }
}

TEST(WriteFileAtomically, KeepsTheOwnerOfAFileItMayGiveAway) {
  // Only root may chown a file to another user, so the test cannot be set up otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "only root may own a file for somebody else";
  TempFolder folder;
  const std::string path = folder.file("theirs.txt", "old");
  // The ids are arbitrary values that differ from root's; the owner must survive the replacement.
  ASSERT_EQ(chown(path.c_str(), 1234, 4321), 0);
  writeFileAtomically(path, "new");
  EXPECT_EQ(TempFolder::contentsOf(path), "new");
  EXPECT_TRUE(ownerOf(path) == (Owner{1234, 4321}));
}

TEST(ReadDirectory, LeavesOutNamesThatAreNotUtf8) {
  TempFolder folder;
  folder.file("caf\xE9.txt", "latin-1 name");
  folder.file("caf\xC3\xA9.txt", "utf-8 name");
  folder.file("plain.txt", "");
  std::vector<std::string> names;
  for (const DirEntry& e : readDirectory(folder.at(""))) names.push_back(e.name);
  // The name with a Latin-1 byte is left out. The expected lists here and below are in byte order,
  // so the listing order is checked as well.
  EXPECT_EQ(names, (std::vector<std::string>{"caf\xC3\xA9.txt", "plain.txt"}));
}

TEST(ReadDirectory, TellsFilesFoldersAndLinksApart) {
  TempFolder folder;
  folder.file("b.txt", "b");
  fs::create_directory(folder.at("sub"));
  fs::create_symlink(folder.at("b.txt"), folder.at("a-link"));
  fs::create_symlink(folder.at("nowhere"), folder.at("dangling"));
  std::vector<std::string> listed;
  for (const DirEntry& e : readDirectory(folder.at(""))) {
    // A link to a file reports both file and link, while a dangling link reports only link.
    listed.push_back(e.name + (e.isFile ? " file" : "") + (e.isDirectory ? " folder" : "") +
                     (e.isSymlink ? " link" : ""));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a-link file link", "b.txt file", "dangling link", "sub folder"}));
}

TEST(RemovePath, RemovesALinkButNotWhatItLeadsTo) {
  TempFolder folder;
  const std::string target = folder.file("target.txt", "keep");
  fs::create_symlink(target, folder.at("link"));
  removePath(folder.at("link"));
  // symlink_status looks at the link itself; a plain exists would follow it to the target, which
  // is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder.at("link"))));
  EXPECT_EQ(TempFolder::contentsOf(target), "keep");
}

TEST(RemovePath, RefusesAFolderThatIsNotEmpty) {
  TempFolder folder;
  fs::create_directory(folder.at("full"));
  folder.file("full/inside.txt", "x");
  // Removal is not recursive: a folder with contents is refused and left as it was.
  EXPECT_EQ(errorOf([&] { removePath(folder.at("full")); }),
            "cannot remove " + folder.at("full") + ": Directory not empty");
  EXPECT_TRUE(fs::exists(folder.at("full/inside.txt")));
}

TEST(MakeDirectory, CreatesMissingParentsOnlyWhenRecursive) {
  TempFolder folder;
  EXPECT_EQ(errorOf([&] { makeDirectory(folder.at("a/b"), false); }),
            "cannot create folder " + folder.at("a/b") + ": No such file or directory");
  makeDirectory(folder.at("a/b"), true);
  EXPECT_TRUE(fs::is_directory(folder.at("a/b")));
  // Creating an existing folder recursively succeeds, but the non-recursive form below reports
  // "File exists".
  makeDirectory(folder.at("a/b"), true);  // already there
  EXPECT_EQ(errorOf([&] { makeDirectory(folder.at("a/b"), false); }),
            "cannot create folder " + folder.at("a/b") + ": File exists");
  EXPECT_TRUE(pathExists(folder.at("a/b")));
  EXPECT_FALSE(pathExists(folder.at("a/missing")));
}

}  // namespace
