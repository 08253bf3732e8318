/*
 * Tests LineReader, which opens a file in its constructor and answers its lines in batches through
 * next(maxLines), with an empty answer at the end. The cases cover line ends, batch sizes, a line
 * that is not UTF-8, and a missing file.
 */
#include "shell/core/line_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using tovren::shell::LineReader;
using tovren::testing::TempFolder;
using Lines = std::vector<std::string>;

// Every batch the reader answers until its end.
std::vector<Lines> batchesOf(LineReader& reader, std::size_t maxLines) {
  std::vector<Lines> batches;
  while (auto lines = reader.next(maxLines)) batches.push_back(*lines);
  return batches;
}

TEST(LineReader, SplitsAtLineEndsInBatches) {
  struct Case {
    const char* what;
    std::string contents;
    std::size_t maxLines;
    std::vector<Lines> batches;
  };
  // Only "\n" splits lines; a "\r" directly before it is dropped, and a lone "\r" stays part of
  // the line.
  const std::vector<Case> cases{
      {"an empty file", "", 2, {}},
      {"no final line end", "a\nb", 10, {{"a", "b"}}},
      {"a final line end adds no empty line", "a\nb\n", 10, {{"a", "b"}}},
      {"empty lines are kept", "a\n\n\nb\n", 10, {{"a", "", "", "b"}}},
      {"CRLF line ends", "a\r\nb\r\n", 10, {{"a", "b"}}},
      {"a lone CR stays in the line", "a\rb\n", 10, {{"a\rb"}}},
      {"batches of at most two", "1\n2\n3\n4\n5\n", 2, {{"1", "2"}, {"3", "4"}, {"5"}}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    // Each case rewrites the same file name, and a new reader reads it from the start.
    LineReader reader(folder.file("lines.txt", c.contents));
    EXPECT_EQ(batchesOf(reader, c.maxLines), c.batches) << c.what;
  }
}

TEST(LineReader, RefusesALineThatIsNotUtf8) {
  TempFolder folder;
  // A byte 0xE9 followed by a line end is not valid UTF-8. The first line is still answered, and
  // the error comes only with the batch that holds the bad line.
  const std::string path = folder.file("mixed.txt", "fine\ncaf\xE9\n");
  LineReader reader(path);
  EXPECT_EQ(reader.next(1), Lines{"fine"});
  try {
    reader.next(1);
    FAIL() << "read a line that is not UTF-8";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot read " + path + " as text: it is not valid UTF-8");
  }
}

TEST(LineReader, FailsToOpenAMissingFile) {
  TempFolder folder;
  // The failure comes from the constructor, before any call to next.
  EXPECT_THROW(LineReader(folder.at("missing.txt")), std::runtime_error);
}

}  // namespace
