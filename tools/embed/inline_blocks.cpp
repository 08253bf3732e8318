/*
 * Finds inline script and style elements in HTML text with a light scan rather than a full parser.
 * inlineBlocks moves from one '<' to the next and skips comments. tagAt recognises an opening tag.
 * readAttributes finds where the content starts and whether a src attribute appears, and
 * findEndTag finds the matching close tag. The content between them is passed through
 * normaliseLineBreaks. Content is never scanned for tags, so a '<' inside a script never starts a
 * new element.
 */
#include "inline_blocks.h"

#include <algorithm>
#include <cctype>

namespace tovren::embed {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A tag name ends at the end of the text, at whitespace, at '/' or at '>', so "<scripts" and
// "<style-x" do not match.
bool endsTagName(std::string_view html, std::size_t at) {
  return at >= html.size() || isSpace(html[at]) || html[at] == '/' || html[at] == '>';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// `name` as a tag opened ("<name") or closed ("</name") at `at`.
bool tagAt(std::string_view html, std::size_t at, std::string_view prefix, std::string_view name) {
  // substr clamps at the end of the text, so a name cut short compares unequal instead of reading
  // past the end.
  const std::size_t end = at + prefix.size() + name.size();
  return html.substr(at, prefix.size()) == prefix &&
         equalsIgnoringCase(html.substr(at + prefix.size(), name.size()), name) && end <= html.size() &&
         endsTagName(html, end);
}

struct OpenTag {
  std::size_t contentStart;
  bool hasSrc;
};

// Reads the attributes after the tag name up to and past the closing ">".
OpenTag readAttributes(std::string_view html, std::size_t at) {
  bool hasSrc = false;
  while (at < html.size()) {
    // A stray '/' is skipped like whitespace, which also covers a self-closing slash.
    if (isSpace(html[at]) || html[at] == '/') {
      ++at;
      continue;
    }
    // The content starts just after the '>'.
    if (html[at] == '>') return {at + 1, hasSrc};
    const std::size_t nameStart = at;
    while (at < html.size() && !isSpace(html[at]) && html[at] != '/' && html[at] != '>' && html[at] != '=') ++at;
    // Compared without regard to case, so SRC or Src counts too.
    if (equalsIgnoringCase(html.substr(nameStart, at - nameStart), "src")) hasSrc = true;
    while (at < html.size() && isSpace(html[at])) ++at;
    // An attribute with no value; the loop resumes at the next name.
    if (at >= html.size() || html[at] != '=') continue;
    ++at;
    while (at < html.size() && isSpace(html[at])) ++at;
    if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
      // A quoted value ends only at the same quote character, so a '>' inside quotes, as in
      // data-x="a>b", does not end the tag. An unclosed quote runs to the end of the text.
      const std::size_t close = html.find(html[at], at + 1);
      at = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (at < html.size() && !isSpace(html[at]) && html[at] != '>') ++at;
    }
  }
  // With no closing '>', the content starts at the end of the text, giving an empty block.
  return {html.size(), hasSrc};
}

std::size_t findEndTag(std::string_view html, std::string_view name, std::size_t from) {
  // Steps past each "</" that is not this element's close tag, such as "</div>" inside a style.
  // The match ignores case, so "</SCRIPT>" counts.
  for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
    if (tagAt(html, at, "</", name)) return at;
  }
  // An unclosed element runs to the end of the text.
  return html.size();
}

// Both "\r\n" and a lone "\r" become "\n": "a\r\nb\rc" becomes "a\nb\nc".
std::string normaliseLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back('\n');
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> inlineBlocks(std::string_view html) {
  std::vector<std::string> blocks;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string_view::npos) {
    // An unterminated comment hides everything after it.
    if (html.substr(at, 4) == "<!--") {
      const std::size_t close = html.find("-->", at + 4);
      at = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    const bool script = tagAt(html, at, "<", "script");
    if (!script && !tagAt(html, at, "<", "style")) {
      ++at;
      continue;
    }
    const std::string_view name = script ? "script" : "style";
    const OpenTag tag = readAttributes(html, at + 1 + name.size());
    const std::size_t close = findEndTag(html, name, tag.contentStart);
    // A script with src is left out, but the scan still moves past its end tag; a style is kept
    // whatever its attributes.
    if (!(script && tag.hasSrc)) {
      blocks.push_back(normaliseLineBreaks(html.substr(tag.contentStart, close - tag.contentStart)));
    }
    // Resumes at the close tag; "</" never matches "<script" or "<style", so the next pass moves
    // on by one character.
    at = close;
  }
  return blocks;
}

}  // namespace tovren::embed
