#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/file_error.h"

namespace tovren::shell {

// The blocking disk work behind the fs module and the native file commands.
// Each failure throws FileError with a text that names the path, for example
// "cannot read /home/u/a.txt: No such file or directory".
//
// Every path is reached through its folders from "/" without following a link
// (path_walk.h), and the entry it names is never followed either: give them
// paths a check has resolved, which hold no links, and a link met on the way,
// swapped in after that check, throws LinkOnPath instead of leading elsewhere.

struct DirEntry {
  std::string name;
  bool isFile = false;       // of what the entry leads to, links followed
  bool isDirectory = false;  // likewise
  bool isSymlink = false;
};

// Strict UTF-8: overlong forms, surrogates and code points above U+10FFFF are
// invalid; NUL characters are valid.
bool isStrictUtf8(std::string_view bytes);
// Throws unless `bytes` is strict UTF-8; text is never repaired silently.
void requireUtf8(std::string_view bytes, const std::string& path);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
std::string readTextFile(const std::string& path);
// All bytes of a regular file of at most `limit` bytes. It opens without
// blocking and refuses anything else, so a FIFO or a device cannot hold the
// caller for ever, nor an endless one fill the memory.
std::string readRegularFile(const std::string& path, std::size_t limit = std::numeric_limits<std::size_t>::max());

// Replaces the whole file so that it holds either the old or the new contents,
// never a mix: a temporary file in the same folder, flushed to disk, renamed
// over the old one. An existing file keeps its permissions, owner and group; a
// symlink at the path is itself replaced, and what it leads to is left alone.
// Where a file cannot be replaced that way (a writable file in a folder we may
// not write, or an owner or group we may not give a file), it is overwritten
// in place instead. No temporary file outlives the call.
void writeFileAtomically(const std::string& path, std::string_view contents);

// The entries of a folder, sorted by name, "." and ".." left out, and so are
// names that are not UTF-8.
std::vector<DirEntry> readDirectory(const std::string& path);

// Removes a file, a symlink (not what it leads to) or an empty folder.
void removePath(const std::string& path);

bool pathExists(const std::string& path);

void makeDirectory(const std::string& path, bool recursive);

}  // namespace tovren::shell
