/*
 * Table tests for the pure text parsers: NUL-separated porcelain status, the status letter map,
 * numstat, upstream counts, joining counts to statuses, JSON records, lossy UTF-8 decoding and
 * trimming. No git runs. Each parser is fed literal output, and the result is compared field by
 * field or through a flat description string. The ""s literals keep embedded NUL bytes, which the
 * record formats depend on.
 */
#include "git/output_parsers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "git/lossy_text.h"

namespace {

using namespace tovren::git;
using namespace std::string_literals;

// Flattens the entries into bracketed pieces, so a whole list, order included, compares as one
// string.
std::string describe(const std::vector<StatusEntry>& entries) {
  std::string text;
  for (const StatusEntry& entry : entries)
    text += "[" + entry.path + "|" + entry.status + "|" + (entry.staged ? "staged" : "unstaged") + "]";
  return text;
}

TEST(PorcelainStatus, ReadsRecordsInOrder) {
  struct Case {
    const char* what;
    std::string output;
    std::string entries;
  };
  // A record is two status columns, a blank and the path. A rename or copy also consumes the next
  // NUL piece, its old path. Records shorter than 3 bytes are skipped, so "M" and "XY" vanish.
  const std::vector<Case> cases = {
      {"nothing", "", ""},
      {"staged and unstaged changes", "M  a.txt\0 M b.txt\0 D c.txt\0"s,
       "[a.txt|M|staged][b.txt|M|unstaged][c.txt|D|unstaged]"},
      {"a rename drops its old path", "R  new.txt\0old.txt\0?? z\0"s, "[new.txt|R|staged][z|?|unstaged]"},
      {"a rename edited again", "RM b.txt\0a.txt\0"s, "[b.txt|R|staged]"},
      {"a copy counts as added", "C  copy.txt\0orig.txt\0"s, "[copy.txt|A|staged]"},
      {"a worktree rename also drops its old path", " R new\0old\0"s, "[new|R|unstaged]"},
      {"conflicts", "DU a\0UU b\0AA c\0UD d\0"s, "[a|D|staged][b|M|staged][c|A|staged][d|M|staged]"},
      {"an untracked folder", "?? build/\0"s, "[build/|?|unstaged]"},
      {"paths are taken as they stand", "?? a\tb\0 M line\nbreak\0A  with blank.txt\0?? h\xC3\xA9llo.txt\0"s,
       "[a\tb|?|unstaged][line\nbreak|M|unstaged][with blank.txt|A|staged][h\xC3\xA9llo.txt|?|unstaged]"},
      {"short records are skipped", "M\0XY\0 M ok\0"s, "[ok|M|unstaged]"},
      {"a 3-byte record gives the empty path", "M  \0"s, "[|M|staged]"},
      {"the piece after the last NUL is a record too", " M a\0 M b"s, "[a|M|unstaged][b|M|unstaged]"},
      {"a type change", " T link\0"s, "[link|M|unstaged]"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parsePorcelainStatus(c.output)), c.entries) << c.what;
}

TEST(StatusLetter, MapsTheIndexColumnFirst) {
  struct Case {
    char x, y;
    const char* letter;
  };
  // The index column wins when it is set: 'A','M' gives "A", while ' ','M' falls through to the
  // worktree's "M". Any '?' gives "?" (so 'M','?' is "?"), copies map to "A", and an unknown pair
  // such as '!','!' gives "M".
  const std::vector<Case> cases = {
      {'M', ' ', "M"}, {' ', 'M', "M"}, {'A', 'M', "A"}, {' ', 'D', "D"}, {'R', ' ', "R"}, {'C', ' ', "A"},
      {'U', 'U', "M"}, {'D', 'U', "D"}, {'?', '?', "?"}, {'T', ' ', "M"}, {' ', 'T', "M"}, {'D', 'D', "D"},
      {' ', 'A', "A"}, {' ', 'R', "R"}, {' ', ' ', "M"}, {'!', '!', "M"}, {'M', '?', "?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(status_letter(c.x, c.y), c.letter) << "'" << c.x << "' '" << c.y << "'";
}

TEST(Numstat, AddsCountsPerPath) {
  struct Case {
    const char* what;
    std::vector<std::string> outputs;  // one numstat run each, into one map
    std::string path;
    std::uint32_t added, removed;
  };
  // Binary counts "-" read as 0. In rename form the path field is empty, and the new path, the
  // second piece after it, becomes the key. The last case saturates: 4294967295 + 1 stays
  // 4294967295.
  const std::vector<Case> cases = {
      {"plain", {"3\t1\ta.txt\0"s}, "a.txt", 3, 1},
      {"binary", {"-\t-\tlogo.png\0"s}, "logo.png", 0, 0},
      {"rename form", {"2\t0\t\0old.txt\0new.txt\0"s}, "new.txt", 2, 0},
      {"a path with a TAB keeps it", {"1\t2\ta\tb\0"s}, "a\tb", 1, 2},
      {"blanks around counts", {" 4 \t 5\tx\0"s}, "x", 4, 5},
      {"unstaged and staged summed", {"1\t2\tf\0"s, "10\t20\tf\0"s}, "f", 11, 22},
      {"garbage counts read 0", {"x\t+3\tg\0"s}, "g", 0, 3},
      {"a sum beyond 32 bits stays at the top", {"4294967295\t0\tbig\0"s, "1\t0\tbig\0"s}, "big", 4294967295u, 0},
  };
  for (const Case& c : cases) {
    LineCountMap counts;
    // One map serves all runs, so counts for the same path add up.
    for (const std::string& output : c.outputs) parse_numstat(output, counts);
    ASSERT_EQ(counts.count(c.path), 1u) << c.what;
    EXPECT_EQ(counts[c.path].added, c.added) << c.what;
    EXPECT_EQ(counts[c.path].removed, c.removed) << c.what;
  }
}

TEST(Numstat, DropsRecordsWithoutAPath) {
  // A record with no path is dropped, whether a rename form lacks its new path or a lone count has
  // no tab.
  for (const std::string& output : {"1\t1\t\0old\0"s, "1\t1\t\0old\0\0"s, "\0\0"s, "7\0"s}) {
    LineCountMap counts;
    parse_numstat(output, counts);
    EXPECT_TRUE(counts.empty()) << output;
  }
  // The old path of a rename is no entry of its own.
  LineCountMap counts;
  parse_numstat("1\t0\t\0old\0new\0"s, counts);
  EXPECT_EQ(counts.count("old"), 0u);
}

TEST(UpstreamCounts, ReadsBehindThenAhead) {
  struct Case {
    const char* text;
    std::uint32_t behind, ahead;
  };
  // The text is behind then ahead, split on a TAB or a blank, including a multibyte Unicode blank.
  // Only a field that is out of range or malformed (4294967296, -1, ++1, 1e3, x) reads 0; the
  // other field is kept. A single leading "+" is accepted.
  const std::vector<Case> cases = {
      {"3\t5", 3, 5},       {"+2 +1", 2, 1},          {"0\t0", 0, 0},
      {"x 4", 0, 4},        {"4294967296\t1", 0, 1},  {"4294967295 2", 4294967295u, 2},
      {"", 0, 0},           {"7", 7, 0},              {"-1 2", 0, 2},
      {"1\xC2\xA0" "2", 1, 2}, {"++1 2", 0, 2},       {"1e3 2", 0, 2},
  };
  for (const Case& c : cases) {
    const UpstreamCounts counts = parseUpstreamCounts(c.text);
    EXPECT_EQ(counts.behind, c.behind) << c.text;
    EXPECT_EQ(counts.ahead, c.ahead) << c.text;
  }
}

TEST(FileStatuses, JoinCountsByExactPath) {
  // Keys match exactly: "A.txt" does not match "a.txt", and "./a.txt" is not normalized, so both
  // get 0/0.
  LineCountMap counts{{"a.txt", {3, 1}}, {"A.txt", {9, 9}}};
  const std::vector<GitFileStatus> files =
      build_file_statuses({{"a.txt", "M", true}, {"new.txt", "?", false}, {"./a.txt", "M", false}}, counts);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(serialize_git_status({"main", 0, 0, files}).dump(),
            R"({"branch":"main","ahead":0,"behind":0,"files":[)"
            R"({"path":"a.txt","status":"M","staged":true,"added":3,"removed":1},)"
            R"({"path":"new.txt","status":"?","staged":false,"added":0,"removed":0},)"
            R"({"path":"./a.txt","status":"M","staged":false,"added":0,"removed":0}]})");
}

TEST(Records, LeaveOutAbsentKeys) {
  // An absent optional key is left out, while unreadable is always written, false included.
  EXPECT_EQ(serialize_git_result({true, std::nullopt, std::nullopt}).dump(), R"({"ok":true})");
  EXPECT_EQ(serialize_git_result({true, "abc1234", std::nullopt}).dump(), R"({"ok":true,"hash":"abc1234"})");
  EXPECT_EQ(serialize_git_result({false, std::nullopt, "fatal: x"}).dump(), R"({"ok":false,"error":"fatal: x"})");
  EXPECT_EQ(serialize_file_diff({"a\"b", "x\n", "", false}).dump(),
            R"({"path":"a\"b","head":"x\n","working":"","unreadable":false})");
  EXPECT_EQ(serialize_file_diff({"b", "x\n", "", true}).dump(),
            R"({"path":"b","head":"x\n","working":"","unreadable":true})");
}

TEST(LossyText, ReplacesEachBadSequenceOnce) {
  struct Case {
    std::string bytes, text;
  };
  // An incomplete sequence becomes one replacement. An overlong pair and a surrogate get one
  // replacement per byte. NUL is kept.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                       // a cut-off emoji is one replacement
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},               // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"nul\0kept"s, "nul\0kept"s},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeLossy(c.bytes), c.text) << c.bytes;
}

TEST(LossyText, TrimsUnicodeWhiteSpace) {
  // Both ASCII and Unicode white space are trimmed; a zero-width space is not.
  EXPECT_EQ(trimEnd(" a b \t\n\v\f\r\xC2\x85\xC2\xA0\xE3\x80\x80"), " a b");
  EXPECT_EQ(trimBoth("\xE2\x80\xA8 a b \xE2\x80\xAF"), "a b");
  EXPECT_EQ(trimBoth(" \n "), "");
  EXPECT_EQ(trimEnd("x\xE2\x80\x8B"), "x\xE2\x80\x8B");  // a zero-width space is no white space
}

}  // namespace
