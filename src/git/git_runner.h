#pragma once

#include <string>
#include <vector>

namespace tovren::git {

// The outcome of one git run: its output on success, an error text on failure.
struct RunResult {
  bool ok = false;
  std::string text;
};

// Runs "git" from the search path in `repo` with `arguments`, each passed as
// one argument without a command shell, standard input reading nothing. Waits
// for git to end, with no time limit; both streams are decoded lossily.
//
// Success answers standard output without its trailing white space.
RunResult run_git(const std::string& repo, const std::vector<std::string>& arguments);
// Success answers standard output unchanged; it never becomes an error text.
RunResult run_git_raw(const std::string& repo, const std::vector<std::string>& arguments);

}  // namespace tovren::git
