#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovren::embed {

struct DistFile {
  std::string key;  // "/" + path below dist, "/" as the only separator
  std::vector<std::uint8_t> bytes;
};

// Every file below `dist`, dotfiles included, sorted by key. A symbolic link
// counts only when it names a regular file inside `dist`; any other link or
// special file fails the build (std::runtime_error) rather than being left out.
std::vector<DistFile> readDistFiles(const std::filesystem::path& dist);

}  // namespace tovren::embed
