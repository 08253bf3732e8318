#pragma once

#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tovren::shell {

// Answers that stand in for the user at the shell's dialogs, taken in the order
// the dialogs are asked. Test builds read them from a file so that end-to-end
// tests can pick files without a person at the screen.
class DialogAnswers {
 public:
  using Json = nlohmann::ordered_json;

  // A JSON list of {"kind": ..., "answer": ...}:
  //   "open":    an absolute path, a list of them (a multiple pick), or null (cancelled)
  //   "save":    an absolute path or null
  //   "confirm": true or false
  //   "message": no answer
  // Throws std::invalid_argument naming the first entry that does not fit.
  static DialogAnswers parse(std::string_view text);

  // The next answer, which must be meant for a dialog of `kind`; throws
  // std::runtime_error when the answers are used up or the next is for another kind.
  Json next(std::string_view kind);

 private:
  struct Entry {
    std::string kind;
    Json answer;
  };
  std::deque<Entry> entries_;
};

}  // namespace tovren::shell
