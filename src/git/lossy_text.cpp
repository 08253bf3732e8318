/*
 * Turns raw bytes into valid UTF-8 and trims Unicode white space from text that is already valid.
 * decodeLossy walks the bytes once, copying ASCII and each complete well-formed sequence and
 * appending one replacement for each broken one. trimEnd and trimBoth step by whole characters
 * with GLib's UTF-8 helpers and test each with isUnicodeWhiteSpace, so they rely on input such as
 * decodeLossy's output.
 */
#include "git/lossy_text.h"

#include <glib.h>

namespace tovren::git {

namespace {

// Appended once for each sequence that fails the checks below.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How long a sequence starting with `lead` is, and the range its second byte
// must fall in (which rules out overlong forms, surrogates and code points
// above U+10FFFF); 0 for a byte that cannot start one.
struct Lead {
  int length;
  unsigned char low, high;
};

Lead leadOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

// Example: bytes E2 41 give a three-byte lead whose next byte 41 is below its range, so taken
// stays 1, one replacement is appended, and then the A is copied on its own.
std::string decodeLossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++at;
      continue;
    }
    const Lead expected = leadOf(lead);
    std::size_t taken = 1;
    unsigned char low = expected.low, high = expected.high;
    // The end of input also stops the loop, so a sequence cut short there becomes one replacement.
    while (taken < static_cast<std::size_t>(expected.length) && at + taken < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[at + taken]);
      if (next < low || next > high) break;
      ++taken;
      // Only the second byte has the lead-specific range; each later byte only needs to be a
      // continuation byte.
      low = 0x80;
      high = 0xBF;
    }
    if (expected.length != 0 && taken == static_cast<std::size_t>(expected.length))
      text.append(bytes.substr(at, taken));
    else
      text.append(kReplacement);
    // Advances only over the bytes that matched, so the byte that broke a sequence is read again
    // as the start of the next one.
    at += taken;
  }
  return text;
}

bool isUnicodeWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimEnd(std::string_view text) {
  while (!text.empty()) {
    const char* end = text.data() + text.size();
    const char* last = g_utf8_find_prev_char(text.data(), end);
    if (!last || !isUnicodeWhiteSpace(g_utf8_get_char(last))) break;
    text.remove_suffix(static_cast<std::size_t>(end - last));
  }
  return text;
}

std::string_view trimBoth(std::string_view text) {
  text = trimEnd(text);
  while (!text.empty()) {
    const char* first = text.data();
    if (!isUnicodeWhiteSpace(g_utf8_get_char(first))) break;
    text.remove_prefix(static_cast<std::size_t>(g_utf8_next_char(first) - first));
  }
  return text;
}

}  // namespace tovren::git
