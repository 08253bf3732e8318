#include "git/git_runner.h"

#include <gio/gio.h>
#include <string.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <variant>

#include "git/lossy_text.h"
#include "git/os_error.h"
#include "shell/gobject_ptr.h"

namespace tovren::git {

namespace {

constexpr std::string_view kCannotRun = "failed to run git: ";
constexpr std::string_view kExited = "git exited with status ";

struct Captured {
  std::string out;
  std::string err;
  std::string status;  // "exit code: N" or "signal: N (NAME)"; empty on success
};

std::string textOf(GBytes* bytes) {
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return decodeLossy(std::string_view(data ? data : "", size));
}

struct FreeError {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, FreeError>;

struct UnrefBytes {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using BytesPtr = std::unique_ptr<GBytes, UnrefBytes>;

// The errno each spawn error stands for; the others stand for none.
constexpr std::pair<int, int> kSpawnErrnos[] = {
    {G_SPAWN_ERROR_ACCES, EACCES},
    {G_SPAWN_ERROR_PERM, EPERM},
    {G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {G_SPAWN_ERROR_NAMETOOLONG, ENAMETOOLONG},
    {G_SPAWN_ERROR_NOMEM, ENOMEM},
    {G_SPAWN_ERROR_NOTDIR, ENOTDIR},
    {G_SPAWN_ERROR_LOOP, ELOOP},
    {G_SPAWN_ERROR_TXTBUSY, ETXTBSY},
    {G_SPAWN_ERROR_IO, EIO},
    {G_SPAWN_ERROR_NFILE, ENFILE},
    {G_SPAWN_ERROR_MFILE, EMFILE},
    {G_SPAWN_ERROR_INVAL, EINVAL},
    {G_SPAWN_ERROR_ISDIR, EISDIR},
    {G_SPAWN_ERROR_LIBBAD, ELIBBAD},
};

// Why git could not be started in `repo`, as the system's text.
std::string startFailure(const GError& error, const std::string& repo) {
  if (error.domain != G_SPAWN_ERROR) return error.message;
  if (error.code == G_SPAWN_ERROR_NOENT) return "program not found";
  if (error.code == G_SPAWN_ERROR_CHDIR) {
    // The child's errno is lost on the way; the folder tells it again.
    struct stat info {};
    const int reason = ::stat(repo.c_str(), &info) != 0 ? errno : !S_ISDIR(info.st_mode) ? ENOTDIR : EACCES;
    return "cannot enter the repository folder \"" + repo + "\": " + osErrorText(reason);
  }
  // GLib's own message names the child process; the system's text is what the callers expect.
  for (const auto& [code, reason] : kSpawnErrnos)
    if (code == error.code) return osErrorText(reason);
  return error.message;
}

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Starts git and waits for it. Answers the captured streams, or the reason it could not start.
std::variant<Captured, std::string> capture(const std::string& repo, const std::vector<std::string>& arguments) {
  // The process start would cut such an argument short and run something else than asked.
  if (holdsNul(repo)) return std::string("the repository folder contains a NUL character");
  for (const std::string& argument : arguments)
    if (holdsNul(argument)) return std::string("an argument contains a NUL character");

  std::vector<const char*> argv{"git"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);

  // Standard input stays unset, which connects it to /dev/null.
  auto launcher = shell::GObjectPtr<GSubprocessLauncher>::adopt(
      g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  g_subprocess_launcher_set_cwd(launcher.get(), repo.c_str());
  GError* raw = nullptr;
  auto process = shell::GObjectPtr<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &raw));
  ErrorPtr error(raw);
  if (!process) return startFailure(*error, repo);

  // Both pipes are drained together, so a chatty stream cannot stall git on the other.
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  const bool communicated = g_subprocess_communicate(process.get(), nullptr, nullptr, &out, &err, &raw);
  BytesPtr outHeld(out), errHeld(err);
  error.reset(raw);
  if (!communicated) {
    // The pipes broke; git may still run, and it must not be left behind.
    g_subprocess_force_exit(process.get());
    g_subprocess_wait(process.get(), nullptr, nullptr);
    return std::string(error->message);
  }

  Captured captured{textOf(out), textOf(err), {}};
  if (g_subprocess_get_if_signaled(process.get())) {
    const int signal = g_subprocess_get_term_sig(process.get());
    const char* name = sigabbrev_np(signal);
    captured.status = "signal: " + std::to_string(signal) + (name ? std::string(" (SIG") + name + ")" : "");
  } else if (const int code = g_subprocess_get_exit_status(process.get()); code != 0) {
    captured.status = "exit code: " + std::to_string(code);
  }
  return captured;
}

RunResult run(const std::string& repo, const std::vector<std::string>& arguments, bool raw) {
  auto started = capture(repo, arguments);
  if (auto* reason = std::get_if<std::string>(&started)) return {false, std::string(kCannotRun) + *reason};
  Captured& captured = std::get<Captured>(started);
  if (captured.status.empty()) {
    if (raw) return {true, std::move(captured.out)};
    return {true, std::string(trimEnd(captured.out))};
  }
  if (const std::string_view err = trimBoth(captured.err); !err.empty()) return {false, std::string(err)};
  if (!raw) {
    if (const std::string_view out = trimBoth(captured.out); !out.empty()) return {false, std::string(out)};
  }
  return {false, std::string(kExited) + captured.status};
}

}  // namespace

RunResult run_git(const std::string& repo, const std::vector<std::string>& arguments) {
  return run(repo, arguments, false);
}

RunResult run_git_raw(const std::string& repo, const std::vector<std::string>& arguments) {
  return run(repo, arguments, true);
}

}  // namespace tovren::git
