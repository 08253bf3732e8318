/*
 * Produces content-security-policy hash sources. policyHash takes a SHA-256 digest through GLib's
 * GChecksum and base64-encodes it. scriptHashes applies policyHash to every ".js" file in a fixed
 * order. pageHashes applies it to each block that inlineBlocks extracts from an HTML page.
 */
#include "policy_hashes.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "inline_blocks.h"

namespace tovren::embed {
namespace {

// Lets unique_ptr free the checksum with g_checksum_free on every exit path, exceptions included.
struct ChecksumDeleter {
  void operator()(GChecksum* checksum) const { g_checksum_free(checksum); }
};

// A view of the bytes without copying; it is valid only while the vector lives.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole key is returned;
// "/assets/app.js" gives "app.js".
std::string_view fileName(std::string_view key) { return key.substr(key.rfind('/') + 1); }

// "App.js" and "app.js" compare equivalent here; scriptHashes then breaks the tie by key.
bool lessIgnoringCase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string policyHash(std::string_view bytes) {
  const std::unique_ptr<GChecksum, ChecksumDeleter> checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  // 32 bytes is the SHA-256 digest size; g_checksum_get_digest fills the array and sets `length`.
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  // The freshly allocated base64 string is released with g_free. 32 bytes encode to 44 characters,
  // and the prefix and quotes bring the total to 53.
  const std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest.data(), length), &g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

std::vector<std::string> scriptHashes(std::span<const DistFile> files) {
  std::vector<const DistFile*> scripts;
  for (const DistFile& file : files) {
    if (file.key.ends_with(".js")) scripts.push_back(&file);
  }
  // "/b/App.js" and "/a/app.js" tie on file name, so the key puts "/a/app.js" first.
  std::sort(scripts.begin(), scripts.end(), [](const DistFile* a, const DistFile* b) {
    const std::string_view nameA = fileName(a->key);
    const std::string_view nameB = fileName(b->key);
    if (lessIgnoringCase(nameA, nameB)) return true;
    if (lessIgnoringCase(nameB, nameA)) return false;
    return a->key < b->key;
  });
  std::vector<std::string> hashes;
  // Hashes the file's raw bytes; unlike inline blocks, script files get no line-break
  // normalisation.
  for (const DistFile* script : scripts) hashes.push_back(policyHash(asText(script->bytes)));
  return hashes;
}

std::vector<std::string> pageHashes(const DistFile& page) {
  std::vector<std::string> hashes;
  for (const std::string& block : inlineBlocks(asText(page.bytes))) hashes.push_back(policyHash(block));
  return hashes;
}

}  // namespace tovren::embed
