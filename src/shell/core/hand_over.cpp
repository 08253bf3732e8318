/*
 * Converts a HandOver to and from the two-key JSON record that a later launch sends over the
 * instance socket.
 */
#include "shell/core/hand_over.h"

#include <nlohmann/json.hpp>

namespace tovren::shell {

using Json = nlohmann::ordered_json;

std::string encodeHandOver(const HandOver& handOver) {
  Json record;
  record["cwd"] = handOver.workingFolder;
  record["args"] = handOver.arguments;
  // The replace handler turns bytes that are not UTF-8 into U+FFFD instead of throwing.
  return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<HandOver> decodeHandOver(std::string_view text) {
  // With exceptions off, bad JSON parses to a discarded value, which is not an object.
  const Json record = Json::parse(text, nullptr, false);
  if (!record.is_object()) return std::nullopt;
  const auto cwd = record.find("cwd");
  const auto args = record.find("args");
  if (cwd == record.end() || !cwd->is_string() || args == record.end() || !args->is_array()) return std::nullopt;
  HandOver handOver{cwd->get<std::string>(), {}};
  for (const Json& argument : *args) {
    // One argument that is not a string rejects the whole record.
    if (!argument.is_string()) return std::nullopt;
    handOver.arguments.push_back(argument.get<std::string>());
  }
  return handOver;
}

}  // namespace tovren::shell
