#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assets/embedded_file_set.h"

namespace tovren::embed {

struct StoredFile {
  std::string key;
  std::vector<std::uint8_t> stream;
};

// Everything the generated table holds, in the order it is written.
struct TableContents {
  std::vector<StoredFile> files;
  std::vector<assets::LookupSlot> slots;
  std::vector<std::string> scriptHashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> pageHashes;
};

// C++ source defining tovren::assets::generatedFileSet() over static arrays;
// the same contents always give the same text.
std::string tableSource(const TableContents& table);

}  // namespace tovren::embed
