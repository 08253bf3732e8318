#pragma once

#include <string>
#include <string_view>

namespace tovren::git {

// Bytes as UTF-8 text: every invalid sequence (its longest valid-looking
// start, or one stray byte) becomes one U+FFFD.
std::string decodeLossy(std::string_view bytes);

// The Unicode White_Space characters, not just ASCII blanks.
bool isUnicodeWhiteSpace(char32_t c);

// Trims Unicode white space; `text` must be valid UTF-8.
std::string_view trimEnd(std::string_view text);
std::string_view trimBoth(std::string_view text);

}  // namespace tovren::git
