/*
 * Parses and prints versions of the form major.minor.patch, each part an unsigned decimal with no
 * leading zero. parseSemanticVersion splits the text at its first two dots and parses each part
 * with from_chars. Any failure throws std::invalid_argument naming the whole text.
 */
#include "config/semantic_version.h"

#include <charconv>
#include <stdexcept>

namespace tovren::config {

namespace {

[[noreturn]] void rejectVersion(std::string_view text) {
  throw std::invalid_argument("not a version of the form major.minor.patch: " + std::string(text));
}

unsigned parseNumber(std::string_view part, std::string_view whole) {
  unsigned value = 0;
  const char* end = part.data() + part.size();
  const auto [stop, error] = std::from_chars(part.data(), end, value);
  // This rejects an empty part, a sign or other non-digit, a value too large for unsigned
  // (from_chars reports it out of range), trailing characters and a leading zero. For example, "0"
  // is accepted but "01" is not.
  if (part.empty() || error != std::errc{} || stop != end || (part.size() > 1 && part[0] == '0')) {
    rejectVersion(whole);
  }
  return value;
}

}  // namespace

std::string SemanticVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

SemanticVersion parseSemanticVersion(std::string_view text) {
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) rejectVersion(text);
  return {parseNumber(text.substr(0, first), text),
          parseNumber(text.substr(first + 1, second - first - 1), text),
          parseNumber(text.substr(second + 1), text)};
}

}  // namespace tovren::config
