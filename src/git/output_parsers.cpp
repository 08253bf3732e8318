/*
 * Parses git's NUL-separated status and numstat output, and rev-list's pair of counts, into the
 * records that are serialized for pages. Status output becomes StatusEntry values in git's order.
 * Numstat output is added into a LineCountMap keyed by path, and repeated calls keep adding to it.
 * build_file_statuses then joins the two by path. Counts go through parseCount, so an unreadable
 * count becomes 0 and is not an error.
 */
#include "git/output_parsers.h"

#include <glib.h>

#include <limits>

#include "git/lossy_text.h"

namespace tovren::git {

namespace {

// Pieces of `text` between NUL characters, the piece after the last NUL included.
std::vector<std::string_view> splitAtNul(std::string_view text) {
  // Example: "a\0b\0" gives "a", "b" and a trailing empty piece, which the callers skip as too
  // short or empty.
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t nul = text.find('\0');
    pieces.push_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return pieces;
    text.remove_prefix(nul + 1);
  }
}

// Pieces of valid UTF-8 `text` between runs of Unicode white space.
std::vector<std::string_view> splitAtWhiteSpace(std::string_view text) {
  std::vector<std::string_view> items;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  // start is null between items, so leading blanks, trailing blanks and runs of blanks never give
  // empty items.
  const char* start = nullptr;
  while (at < end) {
    const char* next = g_utf8_next_char(at);
    const bool blank = isUnicodeWhiteSpace(g_utf8_get_char(at));
    if (blank && start) {
      items.emplace_back(start, static_cast<std::size_t>(at - start));
      start = nullptr;
    } else if (!blank && !start) {
      start = at;
    }
    at = next;
  }
  if (start) items.emplace_back(start, static_cast<std::size_t>(end - start));
  return items;
}

// Reduces a porcelain column to the shown letter set: type change and unmerged count as M, and
// copy counts as A. A blank or any other column gives nothing.
std::optional<char> letterOf(char column) {
  switch (column) {
    case 'M':
    case 'T':
    case 'U':
      return 'M';
    case 'A':
    case 'C':
      return 'A';
    case 'D':
      return 'D';
    case 'R':
      return 'R';
    default:
      return std::nullopt;
  }
}

// Clamps instead of wrapping: the maximum minus 1, plus 5, gives the maximum.
std::uint32_t saturatingSum(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace

std::optional<std::uint32_t> parseCount(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The value is checked after each digit, so the 64-bit value never goes past ten times the
  // 32-bit maximum plus 9 and cannot wrap. 4294967296 is refused.
  std::uint64_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

UpstreamCounts parseUpstreamCounts(std::string_view text) {
  const std::vector<std::string_view> items = splitAtWhiteSpace(text);
  const auto item = [&](std::size_t index) { return index < items.size() ? parseCount(items[index]).value_or(0) : 0; };
  return {item(0), item(1)};
}

std::string status_letter(char x, char y) {
  // An untracked mark in either column wins. Otherwise the index column is read before the
  // worktree column, so " D" gives D, and a pair that maps to nothing gives M.
  if (x == '?' || y == '?') return "?";
  std::optional<char> letter = letterOf(x);
  if (!letter) letter = letterOf(y);
  return std::string(1, letter.value_or('M'));
}

std::vector<StatusEntry> parsePorcelainStatus(std::string_view output) {
  const std::vector<std::string_view> records = splitAtNul(output);
  std::vector<StatusEntry> entries;
  for (std::size_t index = 0; index < records.size(); ++index) {
    const std::string_view record = records[index];
    // A record is the two status columns, a space, and the path from byte 3 on.
    if (record.size() < 3) continue;
    const char x = record[0];
    const char y = record[1];
    // A rename or copy is followed by its old path, which is no entry of its own.
    if (x == 'R' || x == 'C' || y == 'R' || y == 'C') ++index;
    // Staged means the index column shows a change, that is, it is neither blank nor untracked.
    // Example: "R  new" followed by "old" gives a single entry: new, R, staged.
    entries.push_back({std::string(record.substr(3)), status_letter(x, y), x != ' ' && x != '?'});
  }
  return entries;
}

void parse_numstat(std::string_view output, LineCountMap& counts) {
  const std::vector<std::string_view> records = splitAtNul(output);
  for (std::size_t index = 0; index < records.size(); ++index) {
    const std::string_view record = records[index];
    if (record.empty()) continue;
    // A plain record is added, tab, removed, tab, path. Binary files print - for both counts,
    // which parseCount refuses, so they count 0.
    const std::size_t firstTab = record.find('\t');
    const std::size_t secondTab = firstTab == std::string_view::npos ? firstTab : record.find('\t', firstTab + 1);
    const std::string_view added = record.substr(0, firstTab);
    const std::string_view removed =
        firstTab == std::string_view::npos ? std::string_view() : record.substr(firstTab + 1, secondTab - firstTab - 1);
    std::string_view path =
        secondTab == std::string_view::npos ? std::string_view() : record.substr(secondTab + 1);
    if (path.empty()) {
      // The rename form: the old path and then the new path follow as records of their own.
      index += 2;
      if (index >= records.size() || records[index].empty()) continue;
      path = records[index];
    }
    const LineCounts found{parseCount(trimBoth(added)).value_or(0), parseCount(trimBoth(removed)).value_or(0)};
    // operator[] creates a zero entry for a new path, so a path seen again, in this output or an
    // earlier one, adds to its counts.
    LineCounts& entry = counts[std::string(path)];
    entry.added = saturatingSum(entry.added, found.added);
    entry.removed = saturatingSum(entry.removed, found.removed);
  }
}

// Lookup uses the exact path text, so a status path must match its numstat path byte for byte to
// get counts.
std::vector<GitFileStatus> build_file_statuses(const std::vector<StatusEntry>& entries, const LineCountMap& counts) {
  std::vector<GitFileStatus> files;
  files.reserve(entries.size());
  for (const StatusEntry& entry : entries) {
    const auto found = counts.find(entry.path);
    const LineCounts lines = found == counts.end() ? LineCounts{} : found->second;
    files.push_back({entry.path, entry.status, entry.staged, lines.added, lines.removed});
  }
  return files;
}

}  // namespace tovren::git
