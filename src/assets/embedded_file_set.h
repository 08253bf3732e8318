#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovren::assets {

// One file of the web build: its request key ("/" + path below dist) and its
// bytes as one complete Brotli stream.
struct EmbeddedFile {
  std::string_view path;
  std::span<const std::uint8_t> data;
};

// One slot of the open-addressing table over the file keys. `entry` is the
// file's index plus one; 0 marks an empty slot.
struct LookupSlot {
  std::uint64_t hash = 0;
  std::uint32_t entry = 0;
};

// The hashes of one HTML file's own inline scripts and styles.
struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;
};

// Read-only view over a table of embedded files; it owns nothing, so the data
// it views must outlive it (the generated table is static).
class EmbeddedFileSet {
 public:
  EmbeddedFileSet(std::span<const EmbeddedFile> files, std::span<const LookupSlot> slots,
                  std::span<const std::string_view> scriptHashes,
                  std::span<const PageHashes> pageHashes);

  // The lookup table for `files`; the generator precomputes it, tests build
  // small sets with it at run time.
  static std::vector<LookupSlot> buildSlots(std::span<const EmbeddedFile> files);

  // Decodes the file's stream into a new buffer on every call; nothing when
  // no file has `key` or its stream does not decode.
  std::optional<std::vector<std::uint8_t>> lookupFile(std::string_view key) const;

  // Every (key, stored bytes) entry, in table order.
  std::vector<std::pair<std::string_view, std::size_t>> listFiles() const;

  // Every script hash, then the page's own inline hashes (none for a key
  // without an entry).
  std::vector<std::string> policyHashesFor(std::string_view htmlKey) const;

 private:
  const EmbeddedFile* find(std::string_view key) const;

  std::span<const EmbeddedFile> files_;
  std::span<const LookupSlot> slots_;
  std::span<const std::string_view> scriptHashes_;
  std::span<const PageHashes> pageHashes_;
};

// The web build's table, defined by the code tools/embed generates.
EmbeddedFileSet generatedFileSet();

}  // namespace tovren::assets
