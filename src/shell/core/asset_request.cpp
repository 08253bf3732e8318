#include "shell/core/asset_request.h"

#include <algorithm>
#include <array>

#include "assets/content_type.h"

namespace tovren::shell {
namespace {

constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";

// Answers the digit's value 0 to 15, or -1 so that the caller keeps a '%' not followed by two hex
// digits.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound needs both digits present: "%4" at the very end stays as written, while "%41"
    // becomes one byte.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

// Each maximal ill-formed subsequence becomes one U+FFFD, as web views decode.
std::string replaceInvalidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      text.push_back(bytes[i++]);
      continue;
    }
    std::size_t length = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xbf;
    // Lead bytes 0x80 to 0xc1 and above 0xf4 leave length at 0, so each takes one byte and becomes
    // one replacement.
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      // Only the first continuation byte has this narrowed range; the loop resets it to 0x80..0xbf
      // after that byte. Example: in e0 80 the 80 is below 0xa0, so e0 alone becomes one
      // replacement, and the 80 then becomes another.
      if (lead == 0xe0) lower = 0xa0;  // overlong
      if (lead == 0xed) upper = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) lower = 0x90;  // overlong
      if (lead == 0xf4) upper = 0x8f;  // above U+10FFFF
    }
    std::size_t taken = 1;
    while (taken < length && i + taken < bytes.size()) {
      const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
      if (next < lower || next > upper) break;
      lower = 0x80;
      upper = 0xbf;
      ++taken;
    }
    // A sequence cut short by the end of input, such as e2 82 at the end, consumes both bytes and
    // yields a single replacement.
    if (length != 0 && taken == length) {
      text.append(bytes.substr(i, taken));
    } else {
      text.append(kReplacementCharacter);
    }
    i += taken;
  }
  return text;
}

std::string requestKey(std::string_view urlPath) {
  std::string_view path = urlPath.substr(0, urlPath.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = replaceInvalidUtf8(percentDecode(path));
  if (decoded.empty()) decoded = "index.html";

  std::string key = "/";
  std::size_t start = 0;
  // start may equal the size so that the last segment is taken. Example: "/a//b\c/?x=1" gives the
  // path "/a//b\c" and the key "/a/b/c", and an empty path gives "/index.html".
  while (start <= decoded.size()) {
    const std::size_t end = std::min(decoded.find_first_of("/\\", start), decoded.size());
    if (end > start) {
      if (key.size() > 1) key.push_back('/');
      key.append(decoded, start, end - start);
    }
    start = end + 1;
  }
  return key;
}

}  // namespace

std::optional<ServedAsset> serveAsset(const assets::EmbeddedFileSet& files, std::string_view urlPath) {
  const std::string key = requestKey(urlPath);
  // For key /docs the tries are /docs, /docs.html, /docs/index.html and then /index.html, so any
  // path that matches nothing falls back to the root page.
  const std::array candidates{key, key + ".html", key + "/index.html", std::string("/index.html")};
  for (const std::string& candidate : candidates) {
    std::optional<std::vector<std::uint8_t>> body = files.lookupFile(candidate);
    if (!body) continue;
    ServedAsset asset;
    asset.servedKey = candidate;
    // The type is judged from the body and the requested key, not from the candidate that matched.
    asset.contentType = assets::contentTypeFor(*body, key);
    asset.body = std::move(*body);
    // A response labelled as a page is rendered as one, so it gets the policy
    // even when the served file is not an ".html" file.
    asset.html = candidate.ends_with(".html") || asset.contentType == "text/html";
    if (asset.html) asset.policyHashes = files.policyHashesFor(candidate);
    return asset;
  }
  return std::nullopt;
}

}  // namespace tovren::shell
