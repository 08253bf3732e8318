#pragma once

#include <string>

#include "git/records.h"
#include "shell/core/fs_scope.h"

// The six git commands. Each runs git in `repo` and waits for it, so they run
// on the command worker. A `path` is taken from the top of the work tree
// around `repo`, as git's status reports it, from whichever folder inside.
namespace tovren::git {

// Throws std::runtime_error with the error text when the status run fails;
// every other run that fails leaves its default.
GitStatus git_status(const std::string& repo);

// Never fails: a text that cannot be read is empty.
FileDiff git_diff_file(const shell::FsScope& scope, const std::string& repo, const std::string& path);

// These never fail either: a failed run answers ok false with its error text.
GitResult git_stage(const std::string& repo, const std::string& path);
GitResult git_unstage(const std::string& repo, const std::string& path);
GitResult git_commit(const std::string& repo, const std::string& message);
GitResult git_push(const std::string& repo);

}  // namespace tovren::git
