/*
 * Tests the registration of URL schemes on a freedesktop desktop. It checks quoteExecArgument's
 * quoting for the Exec key, the entry from desktopEntryText as read by GLib's own launcher, and
 * mergeMimeApps' edit of mimeapps.list text. It also checks registerSchemes, which writes the
 * desktop entry under dataHome/applications and the default handler into configHome/mimeapps.list.
 * The Registration cases cover new folders, an unparsable list, symlinked list and entry, and file
 * modes. OddMimeApps runs registration in a forked child under a memory bound and a deadline: odd
 * things at the list's path must neither hang it nor fill memory, and must be left as they are.
 */
#include "shell/core/scheme_registration.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tovren::shell::desktopEntryText;
using tovren::shell::mergeMimeApps;
using tovren::shell::quoteExecArgument;
using tovren::shell::registerSchemes;
using tovren::shell::SchemeRegistration;
using tovren::testing::TempFolder;

// Used both as the entry's file name under applications and as the value written into
// mimeapps.list.
constexpr const char* kDesktopId = "com.veldmark.tovren.desktop";

// The stat result is not checked; info starts zeroed, so a missing path answers 0. The 07777 mask
// keeps the permission bits plus setuid, setgid and sticky.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

struct QuoteCase {
  const char* what;
  std::string argument;
  std::string quoted;
};

// Names the case in test listings.
void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.what; }

class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, QuotesOneArgument) {
  EXPECT_EQ(quoteExecArgument(GetParam().argument), GetParam().quoted) << GetParam().what;
}

// Each argument is wrapped in double quotes, and '"', '$', '`' and '\' get a backslash. '%' is
// doubled so it cannot read as a field code; for example, "/opt/100%/tovren" becomes
// "/opt/100%%/tovren" in quotes. Spaces and single quotes stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecQuoting,
    ::testing::Values(QuoteCase{"a plain path", "/usr/bin/tovren", R"("/usr/bin/tovren")"},
                      QuoteCase{"spaces", "/opt/My Apps/tovren", R"("/opt/My Apps/tovren")"},
                      QuoteCase{"double quotes", R"(/opt/"new"/tovren)", R"("/opt/\"new\"/tovren")"},
                      QuoteCase{"a single quote", "/home/o'neil/tovren", R"("/home/o'neil/tovren")"},
                      QuoteCase{"a percent sign", "/opt/100%/tovren", R"("/opt/100%%/tovren")"},
                      QuoteCase{"a field code look-alike", "/opt/%u/tovren", R"("/opt/%%u/tovren")"},
                      QuoteCase{"shell characters", "/opt/$HOME/`x`/a\\b", R"("/opt/\$HOME/\`x\`/a\\b")"}));

// GLib's own launcher reads the entry: the program it runs and the link it hands over come out
// whole. (GLib looks the program up before it undoes "%%", so a path with "%" is not tried here.)
TEST(DesktopEntry, GLibRunsTheProgramWithTheLink) {
  TempFolder folder;
  // A folder name holding quotes, a dollar sign, backticks and a backslash, all of which the Exec
  // quoting must carry through.
  const fs::path awkward = folder.at(R"(dir with "quotes" o'neil $HOME `x` a\b)");
  fs::create_directories(awkward);
  const std::string program = (awkward / "record args").string();
  // The script writes its argument count and then each argument on its own line into "seen",
  // beside itself. folder.file takes a path relative to the temp root.
  folder.file(fs::relative(program, folder.at("")).string(),
              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/seen\"\n");
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const std::string entryPath = folder.file("tovren.desktop", desktopEntryText(program, "Tovren", {"tovren"}));

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entryPath.c_str());
  ASSERT_NE(info, nullptr);
  // The answer is a newly allocated string, freed with g_free.
  const char* types = g_desktop_app_info_get_string(info, "MimeType");
  EXPECT_STREQ(types, "x-scheme-handler/tovren;");
  g_free(const_cast<char*>(types));

  // Holds '|', a space, '&' and "%41"; the program must receive it unchanged as one argument.
  const std::string link = "tovren://auth?code=a|b c&state=%41";
  // A one-element GList built in place; its fields are data, next and prev.
  GList uris{const_cast<char*>(link.c_str()), nullptr, nullptr};
  GPid child = 0;
  // The callback stores the child's pid. With G_SPAWN_DO_NOT_REAP_CHILD, the test itself must reap
  // the child with waitpid.
  const auto keep = [](GDesktopAppInfo*, GPid pid, gpointer out) { *static_cast<GPid*>(out) = pid; };
  GError* error = nullptr;
  ASSERT_TRUE(g_desktop_app_info_launch_uris_as_manager(info, &uris, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                        nullptr, keep, &child, &error))
      << (error ? error->message : "");
  g_object_unref(info);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // "1" means exactly one argument reached the script, and the line after it must be the whole
  // link.
  EXPECT_EQ(TempFolder::contentsOf((awkward / "seen").string()), "1\n" + link + "\n");
}

// An empty existing means no list file yet; an empty merged means mergeMimeApps refuses the text.
struct MergeCase {
  const char* what;
  std::optional<std::string> existing;
  std::optional<std::string> merged;
};

// Names the case in test listings.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.what; }

class MimeAppsMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MimeAppsMerge, SetsTheDefaultAndKeepsTheRest) {
  EXPECT_EQ(mergeMimeApps(GetParam().existing, kDesktopId, {"tovren"}), GetParam().merged) << GetParam().what;
}

// In the expected results, a missing or empty file gets a new [Default Applications] group.
// Comments and other groups are kept, with a blank line added before a following group. An older
// handler list for the scheme is replaced in place by the single id. Text with no group, or a key
// before any group, is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, MimeAppsMerge,
    ::testing::Values(
        MergeCase{"no file yet", std::nullopt,
                  "[Default Applications]\nx-scheme-handler/tovren=com.veldmark.tovren.desktop\n"},
        MergeCase{"an empty file", "", "[Default Applications]\nx-scheme-handler/tovren=com.veldmark.tovren.desktop\n"},
        MergeCase{
            "comments and other groups",
            "# chosen by hand\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
            "[Default Applications]\n# browser\ntext/html=firefox.desktop\nx-scheme-handler/http=firefox.desktop\n",
            "# chosen by hand\n\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
            "[Default Applications]\n# browser\ntext/html=firefox.desktop\nx-scheme-handler/http=firefox.desktop\n"
            "x-scheme-handler/tovren=com.veldmark.tovren.desktop\n"},
        MergeCase{
            "an older handler of the scheme",
            "[Default Applications]\nx-scheme-handler/tovren=old-tovren.desktop;other.desktop;\ntext/x-c=vim.desktop\n",
            "[Default Applications]\nx-scheme-handler/tovren=com.veldmark.tovren.desktop\ntext/x-c=vim.desktop\n"},
        MergeCase{"a file that is no key file", "this is not\na key file\n", std::nullopt},
        MergeCase{"a key before any group", "text/plain=gedit.desktop\n", std::nullopt}));

class Registration : public ::testing::Test {
 protected:
  SchemeRegistration registration() const {
    // The executable path contains a space, so the Exec line shows the quoting.
    return {.executable = "/opt/Tovren App/tovren",
            .desktopId = kDesktopId,
            .name = "Tovren",
            .schemes = {"tovren"},
            .dataHome = folder_.at("data"),
            .configHome = folder_.at("config")};
  }
  std::string entryPath() const { return folder_.at("data/applications/com.veldmark.tovren.desktop"); }
  std::string listPath() const { return folder_.at("config/mimeapps.list"); }

  TempFolder folder_;
};

// Neither "data" nor "config" exists beforehand; registerSchemes creates the folders. It answers
// nullopt on success and text when it leaves something undone.
TEST_F(Registration, WritesTheEntryAndTheDefaultIntoNewFolders) {
  EXPECT_EQ(registerSchemes(registration()), std::nullopt);
  const std::string entry = TempFolder::contentsOf(entryPath());
  // The Exec line is the quoted program followed by the "%u" field code, through which the link is
  // passed.
  EXPECT_NE(entry.find("Exec=\"/opt/Tovren App/tovren\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/tovren;\n"), std::string::npos) << entry;
  EXPECT_EQ(TempFolder::contentsOf(listPath()),
            "[Default Applications]\nx-scheme-handler/tovren=com.veldmark.tovren.desktop\n");
}

TEST_F(Registration, LeavesAnUnparsableListAsItIs) {
  fs::create_directories(folder_.at("config"));
  const std::string mine = "garbage that is mine\n";
  folder_.file("config/mimeapps.list", mine);
  // The list cannot be parsed, so registration reports an error and leaves the file byte for byte.
  // The entry is still written.
  EXPECT_NE(registerSchemes(registration()), std::nullopt);
  EXPECT_EQ(TempFolder::contentsOf(listPath()), mine);
  EXPECT_TRUE(fs::exists(entryPath()));
}

// The link at the list's path stays a link, and the merged text goes into the file it leads to.
TEST_F(Registration, WritesThroughASymlinkedList) {
  fs::create_directories(folder_.at("config"));
  fs::create_directories(folder_.at("dotfiles"));
  folder_.file("dotfiles/mimeapps.list", "[Default Applications]\ntext/html=firefox.desktop\n");
  fs::create_symlink(folder_.at("dotfiles/mimeapps.list"), listPath());
  EXPECT_EQ(registerSchemes(registration()), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(listPath()));
  EXPECT_EQ(TempFolder::contentsOf(folder_.at("dotfiles/mimeapps.list")),
            "[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/tovren=com.veldmark.tovren.desktop\n");
}

// Rewriting keeps the 0600 mode. In the second half, the link's target keeps its own 0640, and the
// contents are read back through the link.
TEST_F(Registration, KeepsTheModeOfTheListItRewrites) {
  fs::create_directories(folder_.at("config"));
  fs::create_directories(folder_.at("dotfiles"));
  folder_.file("config/mimeapps.list", "[Default Applications]\n");
  ASSERT_EQ(chmod(listPath().c_str(), 0600), 0);
  EXPECT_EQ(registerSchemes(registration()), std::nullopt);
  EXPECT_EQ(modeOf(listPath()), 0600u);

  // Written through its link, the file it leads to keeps its own mode.
  fs::remove(listPath());
  folder_.file("dotfiles/mimeapps.list", "[Default Applications]\n");
  ASSERT_EQ(chmod(folder_.at("dotfiles/mimeapps.list").c_str(), 0640), 0);
  fs::create_symlink(folder_.at("dotfiles/mimeapps.list"), listPath());
  EXPECT_EQ(registerSchemes(registration()), std::nullopt);
  EXPECT_EQ(modeOf(folder_.at("dotfiles/mimeapps.list")), 0640u);
  EXPECT_NE(TempFolder::contentsOf(listPath()).find("x-scheme-handler/tovren="), std::string::npos);
}

// Unlike the list, a symlinked entry is replaced by a regular file, and the file it pointed to
// keeps its text.
TEST_F(Registration, ReplacesASymlinkedEntryInsteadOfWritingThroughIt) {
  fs::create_directories(folder_.at("data/applications"));
  const std::string elsewhere = folder_.file("elsewhere.desktop", "somebody else's entry\n");
  fs::create_symlink(elsewhere, entryPath());
  EXPECT_EQ(registerSchemes(registration()), std::nullopt);
  EXPECT_FALSE(fs::is_symlink(entryPath()));
  EXPECT_NE(TempFolder::contentsOf(entryPath()).find("MimeType=x-scheme-handler/tovren;"), std::string::npos);
  EXPECT_EQ(TempFolder::contentsOf(elsewhere), "somebody else's entry\n");
}

// Runs `work` in a child process with a memory bound; answers whether it ended within a while.
bool endsPromptly(const std::function<void()>& work) {
  // In the child, work runs under the memory bound and exits 0 if it returns. Only the parent runs
  // the wait below.
  const pid_t child = fork();
  if (child == 0) {
    // 512u << 20 is 536870912 bytes, or 512 MiB, as both the soft and the hard limit on address
    // space. An unbounded read then fails in the child instead of exhausting the machine.
    const rlimit memory{512u << 20, 512u << 20};
    setrlimit(RLIMIT_AS, &memory);
    work();
    // _exit skips atexit handlers and test teardown inherited from the parent.
    _exit(0);
  }
  // Polls every 20 ms for up to 20 seconds. Only a clean exit with status 0 counts as ending
  // promptly.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // A child still running at the deadline is killed and reaped, so no process outlives the test.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return false;
}

struct OddList {
  const char* what;
  std::function<void(const std::string& listPath, const TempFolder& folder)> make;
};

// Names the case in test listings.
void PrintTo(const OddList& c, std::ostream* out) { *out << c.what; }

class OddMimeApps : public ::testing::TestWithParam<OddList> {};

// Start-up registers the schemes on the main thread: whatever lies at the list's path must
// neither hold it nor fill the memory, and is left as it is.
TEST_P(OddMimeApps, IsLeftAloneWithoutHoldingTheStart) {
  TempFolder folder;
  fs::create_directories(folder.at("config"));
  const std::string listPath = folder.at("config/mimeapps.list");
  GetParam().make(listPath, folder);
  // symlink_status records the link itself, not what it leads to, such as /dev/zero.
  const auto before = fs::symlink_status(listPath).type();
  // Contents are read only from a regular file; opening a FIFO for reading would block here with
  // no writer.
  const std::string contents = before == fs::file_type::regular ? TempFolder::contentsOf(listPath) : "";
  const SchemeRegistration registration{.executable = "/opt/tovren/tovren",
                                        .desktopId = kDesktopId,
                                        .name = "Tovren",
                                        .schemes = {"tovren"},
                                        .dataHome = folder.at("data"),
                                        .configHome = folder.at("config")};
  EXPECT_TRUE(endsPromptly([&] {
    // Exit status 3 makes endsPromptly answer false, as a crash at the memory bound or a hang past
    // the deadline would.
    if (registerSchemes(registration) == std::nullopt) _exit(3);  // it must report the list as left alone
  }));
  EXPECT_EQ(fs::symlink_status(listPath).type(), before);
  if (before == fs::file_type::regular) {
    EXPECT_EQ(TempFolder::contentsOf(listPath), contents);
  }
  // The desktop entry is written even though the list is left alone.
  EXPECT_TRUE(fs::exists(folder.at("data/applications/com.veldmark.tovren.desktop")));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, OddMimeApps,
    ::testing::Values(
        OddList{"a FIFO", [](const std::string& path, const TempFolder&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        OddList{"a link to /dev/zero",
                [](const std::string& path, const TempFolder&) { fs::create_symlink("/dev/zero", path); }},
        OddList{"a file over 1 MiB",
                [](const std::string& path, const TempFolder&) {
                  // A header plus 1 << 20, that is 1048576, '#' characters, so the file is just
                  // over 1 MiB.
                  std::ofstream(path) << "[Default Applications]\n" << std::string(1 << 20, '#') << "\n";
                }},
        OddList{"a folder", [](const std::string& path, const TempFolder&) { fs::create_directory(path); }}));

}  // namespace
