#pragma once

#include <optional>
#include <string>

#include "shell/core/fs_scope.h"

// The text-file commands and the working-file read of a diff. They may block
// on the disk, so they run on the command worker. Every path stays within the
// fs module's scope.
namespace tovren::git {

// The file's text. Throws std::runtime_error with the system's error text.
std::string read_file(const shell::FsScope& scope, const std::string& path);

// Replaces the file atomically; missing parent folders are not created.
// Throws std::runtime_error with the system's error text.
void write_file(const shell::FsScope& scope, const std::string& path, const std::string& contents);

// The text of `path` below `top`, the folder git's paths start from; the empty
// text when nothing is there. Nothing when something is there that may not or
// cannot be read: not strict UTF-8, not a regular file, outside the scope, or
// outside `top` (an absolute path, a ".." part, or a link leading out).
std::optional<std::string> readWorkingFile(const shell::FsScope& scope, const std::string& top,
                                           const std::string& path);

}  // namespace tovren::git
