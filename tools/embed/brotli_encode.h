#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovren::embed {

// One complete Brotli stream at the highest quality; build time only, so
// speed does not matter.
std::vector<std::uint8_t> compressBrotli(std::span<const std::uint8_t> bytes);

}  // namespace tovren::embed
