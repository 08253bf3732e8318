/*
 * Serves embedded files through a linear-probing hash table keyed by the FNV-1a hash of the
 * request key: buildSlots fills it, find walks it, and lookupFile decodes the matching Brotli
 * stream. The set holds only spans, so the slots must have been built from the same file list they
 * are paired with, because each slot indexes into that list.
 */
#include "assets/embedded_file_set.h"

#include <algorithm>
#include <bit>

#include "assets/brotli_decode.h"

namespace tovren::assets {
namespace {

// FNV-1a: stable across builds and platforms, so the generator's table and
// the lookup here agree.
std::uint64_t keyHash(std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : key) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

EmbeddedFileSet::EmbeddedFileSet(std::span<const EmbeddedFile> files,
                                 std::span<const LookupSlot> slots,
                                 std::span<const std::string_view> scriptHashes,
                                 std::span<const PageHashes> pageHashes)
    : files_(files), slots_(slots), scriptHashes_(scriptHashes), pageHashes_(pageHashes) {}

std::vector<LookupSlot> EmbeddedFileSet::buildSlots(std::span<const EmbeddedFile> files) {
  // At most half full, so a probe sequence stays short.
  std::vector<LookupSlot> slots(std::bit_ceil(std::max<std::size_t>(1, files.size() * 2)));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::uint64_t hash = keyHash(files[i].path);
    std::size_t at = hash % slots.size();
    while (slots[at].entry != 0) at = (at + 1) % slots.size();
    // Duplicate paths each get a slot, and find reaches the earlier one first because both start
    // from the same hash.
    slots[at] = LookupSlot{hash, static_cast<std::uint32_t>(i + 1)};
  }
  return slots;
}

const EmbeddedFile* EmbeddedFileSet::find(std::string_view key) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = keyHash(key);
  // The step bound ends the walk on a table that has no empty slot.
  for (std::size_t step = 0; step < slots_.size(); ++step) {
    const LookupSlot& slot = slots_[(hash + step) % slots_.size()];
    if (slot.entry == 0) return nullptr;
    // Comparing the hash first skips most string comparisons, but equal hashes still need the key
    // check.
    if (slot.hash == hash && files_[slot.entry - 1].path == key) return &files_[slot.entry - 1];
  }
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedFileSet::lookupFile(std::string_view key) const {
  const EmbeddedFile* file = find(key);
  if (file == nullptr) return std::nullopt;
  return decodeBrotli(file->data);
}

std::vector<std::pair<std::string_view, std::size_t>> EmbeddedFileSet::listFiles() const {
  std::vector<std::pair<std::string_view, std::size_t>> list;
  list.reserve(files_.size());
  for (const EmbeddedFile& file : files_) list.emplace_back(file.path, file.data.size());
  return list;
}

std::vector<std::string> EmbeddedFileSet::policyHashesFor(std::string_view htmlKey) const {
  // The shared script hashes come first and are copied into owned strings.
  std::vector<std::string> hashes(scriptHashes_.begin(), scriptHashes_.end());
  const auto page = std::find_if(pageHashes_.begin(), pageHashes_.end(),
                                 [&](const PageHashes& p) { return p.page == htmlKey; });
  if (page != pageHashes_.end()) hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  return hashes;
}

}  // namespace tovren::assets
