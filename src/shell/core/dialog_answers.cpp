/*
 * Holds scripted dialog answers as a queue. parse checks each entry's kind and answer shape up
 * front, so a bad file fails when it is loaded. next hands the answers out front first and refuses
 * a dialog whose kind does not match the entry at the head.
 */
#include "shell/core/dialog_answers.h"

#include <algorithm>
#include <stdexcept>

namespace tovren::shell {

namespace {

using Json = DialogAnswers::Json;

bool isAbsolutePath(const Json& value) {
  return value.is_string() && value.get_ref<const std::string&>().starts_with('/');
}

// An unknown kind fits nothing. For open an empty list is refused, and every path must be a string
// starting with '/'.
bool fitsKind(const std::string& kind, const Json& answer) {
  if (kind == "open") {
    return answer.is_null() || isAbsolutePath(answer) ||
           (answer.is_array() && !answer.empty() && std::all_of(answer.begin(), answer.end(), isAbsolutePath));
  }
  if (kind == "save") return answer.is_null() || isAbsolutePath(answer);
  if (kind == "confirm") return answer.is_boolean();
  if (kind == "message") return answer.is_null();
  return false;
}

}  // namespace

DialogAnswers DialogAnswers::parse(std::string_view text) {
  // Parsing without exceptions gives a discarded value for malformed text, which is not an array
  // and so gets the list error.
  const Json list = Json::parse(text, nullptr, false);
  if (!list.is_array()) throw std::invalid_argument("dialog answers must be a JSON list");
  DialogAnswers answers;
  for (std::size_t index = 0; index < list.size(); ++index) {
    const Json& entry = list[index];
    // Entries are counted from 1 in the error texts.
    const std::string where = "dialog answer " + std::to_string(index + 1);
    if (!entry.is_object() || !entry.contains("kind") || !entry["kind"].is_string())
      throw std::invalid_argument(where + " must be an object with a \"kind\"");
    const std::string kind = entry["kind"].get<std::string>();
    // A missing answer is null, which fits open, save and message but not confirm.
    const Json answer = entry.value("answer", Json());
    if (!fitsKind(kind, answer)) throw std::invalid_argument(where + " does not fit a dialog of kind \"" + kind + "\"");
    answers.entries_.push_back({kind, answer});
  }
  return answers;
}

Json DialogAnswers::next(std::string_view kind) {
  if (entries_.empty())
    throw std::runtime_error("no dialog answer left for a dialog of kind \"" + std::string(kind) + "\"");
  // A mismatch throws without consuming the entry, so the queue is left as it was.
  if (entries_.front().kind != kind)
    throw std::runtime_error("the next dialog answer is for \"" + entries_.front().kind + "\", not \"" +
                             std::string(kind) + "\"");
  Json answer = std::move(entries_.front().answer);
  entries_.pop_front();
  return answer;
}

}  // namespace tovren::shell
