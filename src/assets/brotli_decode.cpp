/*
 * Decodes one Brotli stream with a single decoder, growing the output in chunks until the decoder
 * reports success or anything other than a need for more output.
 */
#include "assets/brotli_decode.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace tovren::assets {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out;
  std::size_t availableIn = stream.size();
  const std::uint8_t* nextIn = stream.data();
  for (;;) {
    // The chunk size is the same on every pass: four times the input, at least 16 KiB, so a 10
    // 000-byte input adds 40 000 bytes per pass.
    const std::size_t chunk = std::max<std::size_t>(stream.size() * 4, 16 * 1024);
    const std::size_t written = out.size();
    out.resize(written + chunk);
    std::size_t availableOut = chunk;
    std::uint8_t* nextOut = out.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    // Trims the buffer to what was written, so the next pass appends after real output.
    out.resize(written + chunk - availableOut);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Input left over after a finished stream means trailing bytes, which reject the whole
      // input.
      if (availableIn != 0) return std::nullopt;
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace tovren::assets
