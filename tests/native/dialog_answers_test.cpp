/*
 * Checks DialogAnswers, a queue of scripted dialog results parsed from JSON. next(kind) returns
 * the front answer when its kind matches and throws runtime_error otherwise. parse throws
 * invalid_argument when any entry's answer does not fit its kind.
 */
#include "shell/core/dialog_answers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tovren::shell::DialogAnswers;
using Json = DialogAnswers::Json;

TEST(DialogAnswers, AnswersInTheOrderGiven) {
  DialogAnswers answers = DialogAnswers::parse(R"([
    {"kind": "open", "answer": "/tmp/a.txt"},
    {"kind": "open", "answer": ["/tmp/a", "/tmp/b"]},
    {"kind": "save", "answer": null},
    {"kind": "confirm", "answer": false},
    {"kind": "message"}
  ])");
  // An open may answer one path or a list; a save may answer null, and a message entry without an
  // answer also reads back as null.
  EXPECT_EQ(answers.next("open"), Json("/tmp/a.txt"));
  EXPECT_EQ(answers.next("open"), Json::array({"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(answers.next("save"), Json());
  EXPECT_EQ(answers.next("confirm"), Json(false));
  EXPECT_EQ(answers.next("message"), Json());
  // Once every entry is used, any further request throws.
  EXPECT_THROW(answers.next("open"), std::runtime_error);
}

// A request of the wrong kind throws but leaves the entry at the front, so the matching request
// still receives it.
TEST(DialogAnswers, KeepsAnAnswerMeantForAnotherDialog) {
  DialogAnswers answers = DialogAnswers::parse(R"([{"kind": "confirm", "answer": true}])");
  EXPECT_THROW(answers.next("open"), std::runtime_error);
  EXPECT_EQ(answers.next("confirm"), Json(true));
}

// The rows show the rules: open takes an absolute path or a non-empty list of them; save takes no
// list; confirm needs a yes or no; message takes no answer.
TEST(DialogAnswers, RefusesAnswersThatDoNotFitTheirDialog) {
  const std::vector<std::pair<const char*, const char*>> cases{
      {"not JSON", "[{"},
      {"not a list", R"({"kind": "open"})"},
      {"an entry without a kind", R"([{"answer": "/a"}])"},
      {"an unknown kind", R"([{"kind": "prompt", "answer": "x"}])"},
      {"a relative path", R"([{"kind": "open", "answer": "a.txt"}])"},
      {"an empty list of paths", R"([{"kind": "open", "answer": []}])"},
      {"a list with a non-path", R"([{"kind": "open", "answer": ["/a", 3]}])"},
      {"a list for a save", R"([{"kind": "save", "answer": ["/a"]}])"},
      {"a confirm without a yes or no", R"([{"kind": "confirm"}])"},
      {"a message with an answer", R"([{"kind": "message", "answer": true}])"},
  };
  for (const auto& [what, text] : cases) EXPECT_THROW(DialogAnswers::parse(text), std::invalid_argument) << what;
}

}  // namespace
