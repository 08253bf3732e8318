// tovren-embed <dist_dir> <out.cpp>: compiles the web build into the host's
// table of embedded files.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "assets/embedded_file_set.h"
#include "brotli_encode.h"
#include "dist_files.h"
#include "policy_hashes.h"
#include "table_source.h"

namespace {

using namespace tovren;

embed::TableContents buildTable(const std::vector<embed::DistFile>& files) {
  embed::TableContents table;
  for (const embed::DistFile& file : files) {
    table.files.push_back({file.key, embed::compressBrotli(file.bytes)});
    if (file.key.ends_with(".html")) table.pageHashes.emplace_back(file.key, embed::pageHashes(file));
  }
  table.scriptHashes = embed::scriptHashes(files);

  std::vector<assets::EmbeddedFile> entries;
  for (const embed::StoredFile& stored : table.files) entries.push_back({stored.key, stored.stream});
  table.slots = assets::EmbeddedFileSet::buildSlots(entries);

  // Read every file back through the same lookup and decoder the host uses,
  // so a table that would not serve its files never gets built.
  const assets::EmbeddedFileSet set(entries, table.slots, {}, {});
  for (const embed::DistFile& file : files) {
    if (set.lookupFile(file.key) != file.bytes) throw std::runtime_error("round trip failed for " + file.key);
  }
  return table;
}

// Through a temporary file, so a failed run never leaves a half-written table.
void writeAtomically(const std::filesystem::path& out, const std::string& text) {
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
  std::filesystem::path temporary = out;
  temporary += ".tmp";
  {
    std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.close();
    if (!stream) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tovren-embed <dist_dir> <out.cpp>\n";
    return 2;
  }
  try {
    const embed::TableContents table = buildTable(embed::readDistFiles(argv[1]));
    writeAtomically(argv[2], embed::tableSource(table));
  } catch (const std::exception& error) {
    std::cerr << "tovren-embed: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
