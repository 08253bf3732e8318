/*
 * Builds disk-failure exceptions whose text joins the action, the path and the description.
 * throwFileError takes the description from g_strerror and keeps the errno, and LinkOnPath always
 * carries ELOOP.
 */
#include "shell/core/file_error.h"

#include <glib.h>

#include <cerrno>

namespace tovren::shell {

FileError::FileError(std::string_view action, const std::string& path, std::string description, std::optional<int> code)
    : std::runtime_error(std::string(action) + " " + path + ": " + description),
      description_(std::move(description)),
      code_(code) {}

LinkOnPath::LinkOnPath(std::string_view action, const std::string& path)
    : FileError(action, path, "a symbolic link is in the way", ELOOP) {}

void throwFileError(std::string_view action, const std::string& path, int error) {
  throw FileError(action, path, g_strerror(error), error);
}

}  // namespace tovren::shell
