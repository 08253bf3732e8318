/*
 * Checks the embedded asset table against the fixture build under tests/native/fixtures/dist.
 * Every regular file there must be listed, must look up to its exact bytes, and must be found only
 * by its exact key. Policy hashes are worked out here on their own with GLib's SHA-256 and base64,
 * in the quoted 'sha256-…' form, and compared in order with what policyHashesFor answers. The
 * HandmadeFileSet tests build small tables of brotli streams by hand. They check that streams
 * which fail to decode count as absent, that a larger table still finds every key, and that empty
 * tables find nothing.
 */
#include "assets/embedded_file_set.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "handmade_file_set.h"

namespace tovren::assets {
namespace {

using testing::brotliStream;
using testing::bytesOf;
using testing::HandmadeFileSet;

// A relative path, so it resolves against the working directory the tests are run from.
const std::filesystem::path kFixtureDist = "tests/native/fixtures/dist";

std::vector<std::uint8_t> readFixture(std::string_view key) {
  // relative_path drops the leading "/" of a key, because appending a rooted path with / would
  // replace the fixture folder instead of extending it: "/index.html" becomes
  // tests/native/fixtures/dist/index.html.
  std::ifstream in(kFixtureDist / std::filesystem::path(key).relative_path(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a policy source as the embedded set is expected to: a 32-byte SHA-256 digest is 44 base64
// characters, and with the 8-character "'sha256-" prefix and the closing quote that makes 53.
std::string policyHashOf(std::string_view bytes) {
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                        &g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  // SHA-256 digests are 32 bytes; length goes in as the buffer size and comes back as the digest
  // length.
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum.get(), digest, &length);
  // g_base64_encode allocates its result, so it is held by a unique_ptr that releases it with
  // g_free.
  const std::unique_ptr<gchar, decltype(&g_free)> base64(g_base64_encode(digest, length), &g_free);
  return "'sha256-" + std::string(base64.get()) + "'";
}

std::string policyHashOfFixture(std::string_view key) {
  const std::vector<std::uint8_t> bytes = readFixture(key);
  return policyHashOf({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Every key of the fixture build on disk, dotfiles and dot-folders included.
std::map<std::string, std::vector<std::uint8_t>> fixtureFiles() {
  std::map<std::string, std::vector<std::uint8_t>> files;
  // recursive_directory_iterator does not skip names that begin with a dot, so dotfiles and
  // dot-folders are part of the comparison.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kFixtureDist)) {
    if (!entry.is_regular_file()) continue;
    // Turns the path on disk into a lookup key with forward slashes and a leading slash, so
    // dist/assets/alpha.js becomes "/assets/alpha.js".
    const std::string key = "/" + entry.path().lexically_relative(kFixtureDist).generic_string();
    files[key] = readFixture(key);
  }
  return files;
}

// The two asserts on the disk side make sure the fixture really has a dotfile and a dot-folder, so
// that an equal count proves they are listed.
TEST(GeneratedFileSet, ListsEveryFileOfTheBuildIncludingDotfiles) {
  const auto onDisk = fixtureFiles();
  ASSERT_TRUE(onDisk.contains("/.well-known/x.json"));
  ASSERT_TRUE(onDisk.contains("/_headers"));

  std::map<std::string, std::size_t> listed;
  // Each listed entry pairs a key with a stored size; the key is copied into a std::string so it
  // can index the map.
  for (const auto& [key, stored] : generatedFileSet().listFiles()) listed[std::string(key)] = stored;
  ASSERT_EQ(listed.size(), onDisk.size());
  for (const auto& [key, bytes] : onDisk) {
    ASSERT_TRUE(listed.contains(key)) << key;
    EXPECT_GT(listed[key], 0u) << key;
  }
}

TEST(GeneratedFileSet, LookupGivesEachFilesOriginalBytes) {
  const EmbeddedFileSet set = generatedFileSet();
  // An absent lookup is an empty optional, which never equals a vector, so a missing key fails
  // here as well.
  for (const auto& [key, bytes] : fixtureFiles()) EXPECT_EQ(set.lookupFile(key), bytes) << key;
}

TEST(GeneratedFileSet, KeysMatchExactly) {
  const EmbeddedFileSet set = generatedFileSet();
  // No normalising is done: case, a missing or doubled leading slash, a trailing slash, a folder
  // key and the empty key all miss.
  for (const std::string_view key :
       {"/INDEX.html", "/assets/zeta.js", "index.html", "/index.htm", "/index.html/", "//index.html", "/assets", ""}) {
    EXPECT_FALSE(set.lookupFile(key)) << key;
  }
}

TEST(GeneratedFileSet, EachLookupDecodesIntoItsOwnBuffer) {
  const EmbeddedFileSet set = generatedFileSet();
  std::optional<std::vector<std::uint8_t>> first = set.lookupFile("/index.html");
  ASSERT_TRUE(first);
  // Zeroing the returned buffer must not change a later lookup, which shows that each call decodes
  // into fresh storage and not into storage shared with the table.
  first->assign(first->size(), 0);
  EXPECT_EQ(set.lookupFile("/index.html"), readFixture("/index.html"));
}

TEST(GeneratedFileSet, ScriptHashesCoverEveryScriptByFileNameIgnoringCase) {
  // File names, not keys, decide ("beta.js" sits in another folder), and
  // "Zeta.js" sorts after "index-…" although "Z" is below "a" in ASCII.
  const std::vector<std::string> expected = {
      policyHashOfFixture("/assets/alpha.js"),
      policyHashOfFixture("/vendor/beta.js"),
      policyHashOfFixture("/assets/index-Ab-c1.js"),
      policyHashOfFixture("/assets/Zeta.js"),
  };
  // "/index.html" has no inline hashes of its own (see the next tests), so it answers only the
  // script hashes.
  EXPECT_EQ(generatedFileSet().policyHashesFor("/index.html"), expected);
}

TEST(GeneratedFileSet, ScriptHashIsAPolicySourceOf53Characters) {
  // Each hash has 8 prefix characters, 44 base64 characters ending in "=" and a closing quote,
  // which makes 53. hashes[2] is index-Ab-c1.js in the order set out in the previous test.
  const std::vector<std::string> hashes = generatedFileSet().policyHashesFor("/index.html");
  ASSERT_FALSE(hashes.empty());
  for (const std::string& hash : hashes) {
    EXPECT_EQ(hash.size(), 53u) << hash;
    EXPECT_TRUE(hash.starts_with("'sha256-") && hash.ends_with("='")) << hash;
  }
  // Digest of assets/index-Ab-c1.js, worked out independently.
  EXPECT_EQ(hashes[2], "'sha256-CZ5HidrDe+4HgdKDMqMhAgvHRHpzurybFeH9n16Rdlw='");
}

TEST(GeneratedFileSet, PagesAddTheirOwnInlineScriptsAndStyles) {
  const EmbeddedFileSet set = generatedFileSet();
  // A page's hashes are the shared script hashes followed by its own inline ones.
  std::vector<std::string> expected = set.policyHashesFor("/index.html");
  // In document order; the src script and the commented-out one have no
  // hash, and the page's CRLF line breaks are hashed as the parser sees them.
  expected.push_back(policyHashOf("\n  boot();\n"));
  expected.push_back(policyHashOf("body { margin: 0; }"));
  expected.push_back(policyHashOf("late()"));
  EXPECT_EQ(set.policyHashesFor("/about.html"), expected);
}

// A page without inline entries, a key that is not in the table and a script key all fall back to
// the same four script hashes.
TEST(GeneratedFileSet, KeysWithoutInlineHashesGetOnlyTheScriptHashes) {
  const EmbeddedFileSet set = generatedFileSet();
  const std::vector<std::string> scripts = set.policyHashesFor("/index.html");
  EXPECT_EQ(scripts.size(), 4u);
  for (const std::string_view key : {"/docs/index.html", "/missing.html", "/assets/alpha.js"}) {
    EXPECT_EQ(set.policyHashesFor(key), scripts) << key;
  }
}

TEST(HandmadeFileSet, StreamsThatDoNotDecodeCountAsAbsent) {
  // Removing the last byte leaves a stream that ends early; appending a zero byte leaves a
  // complete stream with extra data. Both must count as absent rather than decode partly.
  std::vector<std::uint8_t> truncated = brotliStream("hello, embedded world");
  truncated.pop_back();
  std::vector<std::uint8_t> trailing = brotliStream("hello");
  trailing.push_back(0);

  const HandmadeFileSet files({{"/good", brotliStream("hello")},
                               {"/corrupt", testing::corruptStream("hello")},
                               {"/truncated", truncated},
                               {"/trailing", trailing},
                               {"/empty", {}},
                               {"/plain", bytesOf("not brotli at all")}});
  const EmbeddedFileSet set = files.set();
  EXPECT_EQ(set.lookupFile("/good"), bytesOf("hello"));
  for (const std::string_view key : {"/corrupt", "/truncated", "/trailing", "/empty", "/plain"}) {
    EXPECT_FALSE(set.lookupFile(key)) << key;
  }
}

TEST(HandmadeFileSet, FindsEveryKeyOfALargerTable) {
  std::vector<testing::HandmadeFile> handmade;
  // Each of the 300 streams holds its own number, so a lookup that lands on the wrong slot returns
  // the wrong bytes. The "/g" keys are never stored and must all miss.
  for (int i = 0; i < 300; ++i) handmade.push_back({"/f" + std::to_string(i), brotliStream(std::to_string(i))});
  const HandmadeFileSet files(std::move(handmade));
  const EmbeddedFileSet set = files.set();
  for (int i = 0; i < 300; ++i) {
    EXPECT_EQ(set.lookupFile("/f" + std::to_string(i)), bytesOf(std::to_string(i)));
    EXPECT_FALSE(set.lookupFile("/g" + std::to_string(i)));
  }
  EXPECT_EQ(set.listFiles().size(), 300u);
}

TEST(HandmadeFileSet, AnEmptySetFindsNothing) {
  const HandmadeFileSet files({});
  EXPECT_FALSE(files.set().lookupFile("/index.html"));
  EXPECT_TRUE(files.set().listFiles().empty());
  EXPECT_TRUE(files.set().policyHashesFor("/index.html").empty());
  // An EmbeddedFileSet built from four empty arguments must also answer a miss.
  const EmbeddedFileSet withoutSlots({}, {}, {}, {});
  EXPECT_FALSE(withoutSlots.lookupFile("/index.html"));
}

}  // namespace
}  // namespace tovren::assets
