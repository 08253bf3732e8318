#pragma once

// Small embedded file sets built at run time, for cases the fixture build
// cannot hold (corrupt streams, keys no file system produces).

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_file_set.h"

namespace tovren::testing {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<std::uint8_t> brotliStream(std::string_view text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<std::uint8_t> stream(size);
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), &size, stream.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  stream.resize(size);
  return stream;
}

// Brotli has no checksum, so flipped data bits may still decode; a reserved
// window size in the header is rejected by every decoder.
inline std::vector<std::uint8_t> corruptStream(std::string_view text) {
  std::vector<std::uint8_t> stream = brotliStream(text);
  stream[0] = 0x11;
  return stream;
}

struct HandmadeFile {
  std::string key;
  std::vector<std::uint8_t> stream;
};

// Owns the storage its EmbeddedFileSet views, so it can be neither copied nor
// moved.
class HandmadeFileSet {
 public:
  explicit HandmadeFileSet(std::vector<HandmadeFile> files) : files_(std::move(files)) {
    for (const HandmadeFile& file : files_) entries_.push_back({file.key, file.stream});
    slots_ = assets::EmbeddedFileSet::buildSlots(entries_);
  }
  HandmadeFileSet(const HandmadeFileSet&) = delete;
  HandmadeFileSet& operator=(const HandmadeFileSet&) = delete;

  assets::EmbeddedFileSet set() const { return {entries_, slots_, {}, {}}; }

 private:
  std::vector<HandmadeFile> files_;
  std::vector<assets::EmbeddedFile> entries_;
  std::vector<assets::LookupSlot> slots_;
};

}  // namespace tovren::testing
