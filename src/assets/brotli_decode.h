#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovren::assets {

// Decodes exactly one complete Brotli stream; nothing when the stream is
// corrupt, truncated or followed by further bytes.
std::optional<std::vector<std::uint8_t>> decodeBrotli(std::span<const std::uint8_t> stream);

}  // namespace tovren::assets
