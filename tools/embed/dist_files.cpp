/*
 * Collects every file below a dist folder as key and bytes. readDistFiles canonicalises the root
 * and walks it recursively. It skips real directories and rejects special files. Links go through
 * contentPath, which accepts only a canonical target that is a regular file inside the root. Each
 * file is read whole with readBytes, and the result is sorted by key.
 */
#include "dist_files.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tovren::embed {
namespace {

namespace fs = std::filesystem;

// Compares path components, not characters: /a/b contains /a/b/c but not /a/bc. Both paths must be
// canonical for this to hold.
bool isInside(const fs::path& root, const fs::path& path) {
  const auto [rootEnd, pathEnd] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return rootEnd == root.end();
}

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(fs::file_size(path));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Fails on a short read, and also when bytes remain past the size taken earlier, as when a file
  // grows between the two steps.
  if (!in || in.peek() != std::ifstream::traits_type::eof()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

// The file whose bytes `entry` stands for.
fs::path contentPath(const fs::directory_entry& entry, const fs::path& root) {
  if (!entry.is_symlink()) return entry.path();
  // canonical follows the whole chain, so a link to a link is judged by its final target.
  const fs::path target = fs::canonical(entry.path());
  if (!isInside(root, target) || !fs::is_regular_file(target)) {
    throw std::runtime_error(entry.path().string() + " is a symbolic link to something other than a file inside " +
                             root.string());
  }
  return target;
}

}  // namespace

std::vector<DistFile> readDistFiles(const fs::path& dist) {
  // Canonicalised first so that link targets compare against the resolved root; canonical also
  // throws if `dist` does not exist.
  const fs::path root = fs::canonical(dist);
  if (!fs::is_directory(root)) throw std::runtime_error(dist.string() + " is not a folder");

  std::vector<DistFile> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // A link to a directory is not skipped here; it reaches contentPath and fails there, since its
    // target is not a regular file.
    if (!entry.is_symlink() && entry.is_directory()) continue;
    if (!entry.is_symlink() && !entry.is_regular_file()) {
      throw std::runtime_error(entry.path().string() + " is not a regular file");
    }
    // The key uses the entry's own path, not a link's target: root/assets/app.js becomes
    // "/assets/app.js".
    files.push_back({"/" + entry.path().lexically_relative(root).generic_string(),
                     readBytes(contentPath(entry, root))});
  }
  // Sorted because directory iteration order is unspecified.
  std::sort(files.begin(), files.end(), [](const DistFile& a, const DistFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace tovren::embed
