#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tovren::assets {

// The content type of a served file: a known non-text format recognised from
// the bytes, else the extension of the requested key's final segment;
// "text/html" for any other final segment (such as "/app").
std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view requestKey);

}  // namespace tovren::assets
