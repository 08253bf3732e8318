#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "shell/core/file_error.h"
#include "shell/core/unique_fd.h"

// Reaching an entry of the file system through its folders without following a
// link on the way, so that the work is done in the very folders a check looked
// at: one swapped for a link since the check is refused, not followed.
namespace tovren::shell {

struct WalkedEntry {
  UniqueFd folder;   // the folder that holds the entry, as a path descriptor (O_PATH)
  std::string name;  // the entry's name in that folder; "." for "/" itself
};

enum class MissingFolders { refuse, create };

// Opens the folder that holds the last part of `path`, an absolute path without
// ".." parts, from "/" without following any link: in one step with openat2's
// RESOLVE_NO_SYMLINKS where the kernel has it, else one folder at a time with
// O_NOFOLLOW. Throws LinkOnPath for a link met on the way and FileError, with
// `action`, for any other failure, such as a folder that does not exist; with
// MissingFolders::create such folders are made instead (0777 less the umask).
WalkedEntry walkToEntry(const std::string& path, std::string_view action,
                        MissingFolders missing = MissingFolders::refuse);

// Opens the walked entry itself with `flags`, never following it: a link there
// throws LinkOnPath. `path` names it in the error texts.
UniqueFd openWalked(const WalkedEntry& entry, int flags, std::string_view action, const std::string& path,
                    mode_t mode = 0);

}  // namespace tovren::shell
