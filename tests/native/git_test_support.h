#pragma once

// Helpers for the git tests: an isolated environment for real git, a fake
// "git" first on the search path, and a reply that records its answer.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/core/fs_scope.h"
#include "shell/module.h"
#include "temp_folder.h"

namespace tovren::testing {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Real git that reads no configuration of the machine or the user: a
// temporary HOME, no system file, and a local author.
class IsolatedGit {
 public:
  IsolatedGit()
      : home_("HOME", folder_.at("home")),
        xdg_("XDG_CONFIG_HOME", folder_.at("home/.config")),
        noSystem_("GIT_CONFIG_NOSYSTEM", "1"),
        global_("GIT_CONFIG_GLOBAL", std::nullopt),
        gitDir_("GIT_DIR", std::nullopt),
        workTree_("GIT_WORK_TREE", std::nullopt),
        prompt_("GIT_TERMINAL_PROMPT", "0") {
    std::filesystem::create_directories(folder_.at("home/.config"));
  }

  std::string home() const { return folder_.at("home"); }

  // A new repository in the home folder with branch main and a local user.
  std::string repository(const std::string& name) const {
    const std::string repo = folder_.at("home/" + name);
    std::filesystem::create_directories(repo);
    git(repo, {"init", "-q", "-b", "main"});
    git(repo, {"config", "user.name", "Test User"});
    git(repo, {"config", "user.email", "test@example.com"});
    git(repo, {"config", "commit.gpgsign", "false"});
    return repo;
  }

  // Runs real git for the test's own set-up and answers its standard output.
  static std::string git(const std::string& repo, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>("git")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const bool started = g_spawn_sync(repo.c_str(), argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                      &out, &err, &status, &error);
    const std::string output = out ? out : "";
    const std::string messages = err ? err : "";
    g_free(out);
    g_free(err);
    if (!started) {
      const std::string reason = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot run git: " + reason);
    }
    if (!g_spawn_check_wait_status(status, nullptr)) throw std::runtime_error("git failed: " + messages);
    return output;
  }

 private:
  TempFolder folder_;
  ScopedEnv home_, xdg_, noSystem_, global_, gitDir_, workTree_, prompt_;
};

// The fs scope a desktop user has: the home folder and everything below it.
inline shell::FsScope homeScope(const std::string& home) {
  return shell::FsScope({{"$HOME"}, {"$HOME/**"}}, home);
}

// A reply that keeps what it was answered.
class RecordingReply final : public shell::Reply {
 public:
  void resolve(const shell::Json& value) override { answers.push_back("resolve " + value.dump()); }
  void reject(const std::string& message) override { answers.push_back("reject " + message); }
  std::vector<std::string> answers;
};

// Iterates the main context until `done` holds.
template <typename Condition>
void pumpUntil(Condition done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace tovren::testing
