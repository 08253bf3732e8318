/*
 * Picks a served file's content type, first by matching fixed byte runs at fixed offsets against
 * the signature table, then by the request key's final extension, falling back to text/html.
 */
#include "assets/content_type.h"

#include <algorithm>
#include <array>

namespace tovren::assets {
namespace {

using namespace std::string_view_literals;

struct Magic {
  std::size_t offset;
  std::string_view bytes;
};

// Each format is recognised when both of its magic runs match; an empty run
// always matches.
struct Signature {
  std::string_view type;
  Magic first;
  Magic second;
};

// Only signatures that no text file can start with: a text file misread as
// binary would break the page.
constexpr std::array kSignatures{
    Signature{"image/png", {0, "\x89PNG\r\n\x1a\n"sv}, {}},
    Signature{"image/jpeg", {0, "\xff\xd8\xff"sv}, {}},
    Signature{"image/gif", {0, "GIF87a"sv}, {}},
    Signature{"image/gif", {0, "GIF89a"sv}, {}},
    Signature{"image/webp", {0, "RIFF"sv}, {8, "WEBP"sv}},
    Signature{"image/x-icon", {0, "\0\0\1\0"sv}, {}},
    Signature{"font/woff", {0, "wOFF"sv}, {}},
    Signature{"font/woff2", {0, "wOF2"sv}, {}},
    Signature{"font/ttf", {0, "\0\1\0\0"sv}, {}},
    Signature{"application/wasm", {0, "\0asm"sv}, {}},
    Signature{"application/pdf", {0, "%PDF-"sv}, {}},
};

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

// Only exact, case-sensitive suffixes match; ".JS" or ".mjs" fall through to text/html.
constexpr std::array kExtensions{
    Extension{".js", "text/javascript"},
    Extension{".css", "text/css"},
    Extension{".html", "text/html"},
    Extension{".json", "application/json"},
};

bool matches(std::span<const std::uint8_t> body, const Magic& magic) {
  // A body shorter than the offset plus the run length cannot match; this also keeps the
  // comparison inside the body.
  if (body.size() < magic.offset + magic.bytes.size()) return false;
  return std::equal(magic.bytes.begin(), magic.bytes.end(), body.begin() + magic.offset,
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::string_view extensionOf(std::string_view key) {
  // A key with no slash gives npos, and npos + 1 wraps to 0, so the whole key becomes the segment.
  const std::string_view segment = key.substr(key.find_last_of("/\\") + 1);
  const std::size_t dot = segment.rfind('.');
  // The suffix keeps its dot: "/a/app.min.js" gives ".js" and "/app" gives the empty view.
  return dot == std::string_view::npos ? std::string_view{} : segment.substr(dot);
}

}  // namespace

std::string_view contentTypeFor(std::span<const std::uint8_t> body, std::string_view requestKey) {
  // Signatures are tried in table order and the first match wins.
  for (const Signature& signature : kSignatures) {
    if (matches(body, signature.first) && matches(body, signature.second)) return signature.type;
  }
  const std::string_view extension = extensionOf(requestKey);
  for (const Extension& known : kExtensions) {
    if (extension == known.suffix) return known.type;
  }
  return "text/html";
}

}  // namespace tovren::assets
