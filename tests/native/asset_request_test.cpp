/*
 * Checks how serveAsset turns a request path into an embedded file, and how contentTypeFor picks a
 * type. A path loses its query and fragment, has percent escapes decoded into UTF-8 (bad sequences
 * become replacement characters) and slashes and backslashes folded. It is then tried as a file, a
 * ".html" file and a directory index, falling back to "/index.html". The content type follows the
 * requested name unless the bytes carry a known signature, and policy hashes come only with pages.
 * Handmade file sets test decoding and corrupt streams, and a large set of odd and random paths
 * must each be answered with a file of the build.
 */
#include "shell/core/asset_request.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "assets/content_type.h"
#include "handmade_file_set.h"

namespace tovren::shell {
namespace {

using testing::brotliStream;
using testing::bytesOf;
using testing::HandmadeFileSet;

struct RequestCase {
  std::string path;
  std::string servedKey;
  std::string_view contentType;
  bool html;
};

// The body must be exactly the stored file of the served key. Policy hashes must match that key's
// hashes for a page and be empty otherwise.
void expectServed(const assets::EmbeddedFileSet& files, const RequestCase& request) {
  SCOPED_TRACE("request path \"" + request.path + "\"");
  const std::optional<ServedAsset> served = serveAsset(files, request.path);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->servedKey, request.servedKey);
  EXPECT_EQ(served->body, files.lookupFile(request.servedKey));
  EXPECT_EQ(served->contentType, request.contentType);
  EXPECT_EQ(served->html, request.html);
  EXPECT_EQ(served->policyHashes,
            request.html ? files.policyHashesFor(request.servedKey) : std::vector<std::string>{});
}

// "/app" has no file of its own, so the index answers; "/about" finds "/about.html" and "/docs"
// finds "/docs/index.html". When the fallback answers for "/assets/INDEX-Ab-c1.js", the type still
// comes from the requested ".js".
TEST(ServeAsset, ResolvesRequestPathsOfTheBuild) {
  const RequestCase cases[] = {
      {"", "/index.html", "text/html", true},
      {"/", "/index.html", "text/html", true},
      {"/index.html", "/index.html", "text/html", true},
      {"/app", "/index.html", "text/html", true},
      {"/app/", "/index.html", "text/html", true},
      {"/app?join=abc#top", "/index.html", "text/html", true},
      {"/about", "/about.html", "text/html", true},
      {"/docs", "/docs/index.html", "text/html", true},
      {"/docs/", "/docs/index.html", "text/html", true},
      {"/assets/index-Ab-c1.js", "/assets/index-Ab-c1.js", "text/javascript", false},
      {"/assets/index%2DAb%2dc1.js", "/assets/index-Ab-c1.js", "text/javascript", false},
      {"/assets/alpha.js?v=2#x", "/assets/alpha.js", "text/javascript", false},
      {"/assets/style-X1.css", "/assets/style-X1.css", "text/css", false},
      {"/assets/style-X1.css/", "/assets/style-X1.css", "text/css", false},
      {"\\assets\\style-X1.css", "/assets/style-X1.css", "text/css", false},
      {"//assets//\\/style-X1.css", "/assets/style-X1.css", "text/css", false},
      {"/assets%2Fstyle-X1.css", "/assets/style-X1.css", "text/css", false},
      {"/assets%5cstyle-X1.css", "/assets/style-X1.css", "text/css", false},
      {"/.well-known/x.json", "/.well-known/x.json", "application/json", false},
      // Not an ".html" file, but labelled as a page, so it gets the policy too.
      {"/_headers", "/_headers", "text/html", true},
      // A key differs from the request only in letter case: the fallbacks
      // answer, with the type the requested name asks for.
      {"/assets/INDEX-Ab-c1.js", "/index.html", "text/javascript", true},
      {"/Index.html", "/index.html", "text/html", true},
      {"/ABOUT", "/index.html", "text/html", true},
      {"/%", "/index.html", "text/html", true},
      {"/assets/%zz%4.js", "/index.html", "text/javascript", true},
      {"/%E2%82.css", "/index.html", "text/css", true},
      {"/../../etc/passwd", "/index.html", "text/html", true},
  };
  const assets::EmbeddedFileSet files = assets::generatedFileSet();
  for (const RequestCase& request : cases) expectServed(files, request);
}

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

// Each replacement character is 3 bytes, so replaced(3) is 9 bytes long.
std::string replaced(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kReplacement;
  return text;
}

TEST(ServeAsset, DecodesPercentSequencesIntoUtf8WithReplacementCharacters) {
  // The length is given so that the embedded zero bytes are kept.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  const std::vector<std::uint8_t> corrupt = testing::corruptStream("<p>never served</p>");

  std::vector<testing::HandmadeFile> handmade = {
      {"/index.html", brotliStream("<p>home</p>")},
      {"/a%zz.js", brotliStream("literal percent")},
      {"/caf\xc3\xa9.js", brotliStream("e acute")},
      {"/logo.js", brotliStream(png)},
      {"/broken.js", corrupt},
      {"/broken.js.html", brotliStream("<p>next candidate</p>")},
      {"/gone/index.html", corrupt},
  };
  // These keys hold one to four replacement characters, so each case below shows how many
  // characters a bad escape turns into.
  for (int count = 1; count <= 4; ++count) {
    handmade.push_back({"/" + replaced(count) + ".js", brotliStream(std::to_string(count))});
  }
  const HandmadeFileSet handmadeFiles(std::move(handmade));

  // An escape that is not valid, like "%zz", is kept literally, while "%25" decodes to '%', so
  // both requests reach "/a%zz.js". The expected counts, such as two characters for "/%C0%AF.js",
  // are the number of replacement characters each sequence decodes to.
  const RequestCase cases[] = {
      {"/a%zz.js", "/a%zz.js", "text/javascript", false},
      {"/a%25zz.js", "/a%zz.js", "text/javascript", false},
      {"/caf%C3%A9.js", "/caf\xc3\xa9.js", "text/javascript", false},
      {"/%FF.js", "/" + replaced(1) + ".js", "text/javascript", false},
      {"/%C3.js", "/" + replaced(1) + ".js", "text/javascript", false},
      {"/%E2%82.js", "/" + replaced(1) + ".js", "text/javascript", false},
      {"/%C0%AF.js", "/" + replaced(2) + ".js", "text/javascript", false},
      {"/%ED%A0%80.js", "/" + replaced(3) + ".js", "text/javascript", false},
      {"/%F4%90%80%80.js", "/" + replaced(4) + ".js", "text/javascript", false},
      {"/%EF%BF%BD.js", "/" + replaced(1) + ".js", "text/javascript", false},
      {"/raw%00.js", "/index.html", "text/javascript", true},
      // Bytes decide before the name does.
      {"/logo.js", "/logo.js", "image/png", false},
      // A stream that does not decode counts as absent.
      {"/broken.js", "/broken.js.html", "text/javascript", true},
      {"/gone", "/index.html", "text/html", true},
  };
  for (const RequestCase& request : cases) expectServed(handmadeFiles.set(), request);
}

// A path that ends at the index cannot be served when the index is missing or does not decode, but
// an existing file is still served.
TEST(ServeAsset, FailsOnlyWhenNoCandidateDecodes) {
  const HandmadeFileSet withoutIndex({{"/main.js", brotliStream("1")}});
  const HandmadeFileSet corruptIndex({{"/index.html", testing::corruptStream("<p>home</p>")}});
  for (const std::string_view path : {"", "/", "/app", "/index.html"}) {
    EXPECT_FALSE(serveAsset(withoutIndex.set(), path)) << path;
    EXPECT_FALSE(serveAsset(corruptIndex.set(), path)) << path;
  }
  EXPECT_TRUE(serveAsset(withoutIndex.set(), "/main.js"));
}

// The paths cover every single byte, 10000-character runs of '/' and '%', and 2000 random paths.
// Every one must be answered with a key of the set, and a page must always come with hashes while
// any other file comes with none.
TEST(ServeAsset, AnswersEveryOddPathWithAFileOfTheBuild) {
  std::vector<std::string> paths = {
      "%", "%%", "%%%", "%2", "/%2", "%%41", "\\", "\\\\", "?", "#", "?#", "/?", "/#", ".", "..", "/./", "//",
      "/.html", "/index.html%", std::string(10000, '/'), std::string(10000, '%'), std::string("/\0/", 3),
      "/assets/" + std::string(5000, '\xff'),
  };
  for (int byte = 0; byte < 256; ++byte) {
    paths.push_back("/" + std::string(1, static_cast<char>(byte)));
    paths.push_back(std::string(1, static_cast<char>(byte)) + "%");
  }
  // Fixed seed: the same paths on every run.
  std::mt19937 random(20240101);
  const std::string alphabet = "/\\%?#.aZ0fF9-\x80\xc3\xe2\xed\xf0\xf4\xff";
  for (int i = 0; i < 2000; ++i) {
    std::string path;
    // The length is between 0 and 23.
    const int length = static_cast<int>(random() % 24);
    for (int c = 0; c < length; ++c) path.push_back(alphabet[random() % alphabet.size()]);
    paths.push_back(path);
  }

  const assets::EmbeddedFileSet files = assets::generatedFileSet();
  std::set<std::string_view> keys;
  for (const auto& [key, stored] : files.listFiles()) keys.insert(key);
  for (const std::string& path : paths) {
    const std::optional<ServedAsset> served = serveAsset(files, path);
    ASSERT_TRUE(served) << path;
    EXPECT_TRUE(keys.contains(served->servedKey)) << path;
    EXPECT_EQ(served->html, !served->policyHashes.empty()) << path;
  }
}

struct ContentTypeCase {
  std::string bytes;
  std::string_view key;
  std::string_view contentType;
};

// A known signature wins over the name; the WAVE file is not WebP, so it gets the ".json" type,
// and the 3-byte "\x89PN" is too short to be recognized as PNG. An unknown or upper-case
// extension, no extension, or an extension only on a directory segment ("/folder.js/file") gives
// "text/html".
TEST(ContentType, ComesFromKnownBinarySignaturesThenTheRequestedExtension) {
  using namespace std::string_literals;
  const ContentTypeCase cases[] = {
      {"\x89PNG\r\n\x1a\n...."s, "/a.js", "image/png"},
      {"\xff\xd8\xff\xe0"s, "/a.css", "image/jpeg"},
      {"GIF87a..."s, "/a", "image/gif"},
      {"GIF89a..."s, "/a", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "/a.json", "image/webp"},
      {"RIFF\x10\0\0\0WAVEfmt "s, "/a.json", "application/json"},
      {"\0\0\1\0\1\0"s, "/favicon.ico", "image/x-icon"},
      {"wOFF\0\1\0\0"s, "/f.woff", "font/woff"},
      {"wOF2\0\1\0\0"s, "/f.woff2", "font/woff2"},
      {"\0\1\0\0\0\x10"s, "/f.ttf", "font/ttf"},
      {"\0asm\1\0\0\0"s, "/m.wasm", "application/wasm"},
      {"%PDF-1.7"s, "/doc.pdf", "application/pdf"},
      {"\x89PN"s, "/short.js", "text/javascript"},
      {"", "/empty.css", "text/css"},
      {"export {}", "/main.js", "text/javascript"},
      {"a{}", "/assets/s.css", "text/css"},
      {"<p>", "/index.html", "text/html"},
      {"{}", "/.well-known/assetlinks.json", "application/json"},
      {"<p>", "/app", "text/html"},
      {"<svg/>", "/icon.svg", "text/html"},
      {"text", "/folder.js/file", "text/html"},
      {"text", "/main.JS", "text/html"},
  };
  for (const ContentTypeCase& c : cases) {
    EXPECT_EQ(assets::contentTypeFor(bytesOf(c.bytes), c.key), c.contentType) << c.key;
  }
}

}  // namespace
}  // namespace tovren::shell
