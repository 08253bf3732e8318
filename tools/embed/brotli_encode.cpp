/*
 * Compresses bytes into one Brotli stream in a buffer sized by the encoder's worst-case bound,
 * then trims it to the length actually written.
 */
#include "brotli_encode.h"

#include <brotli/encode.h>

#include <stdexcept>

namespace tovren::embed {

std::vector<std::uint8_t> compressBrotli(std::span<const std::uint8_t> bytes) {
  // The bound is zero when the input is too large for it to be computed.
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) throw std::runtime_error("file too large to compress");
  std::vector<std::uint8_t> stream(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             bytes.data(), &size, stream.data())) {
    throw std::runtime_error("Brotli compression failed");
  }
  // BrotliEncoderCompress has overwritten `size` with the stream's actual length.
  stream.resize(size);
  return stream;
}

}  // namespace tovren::embed
