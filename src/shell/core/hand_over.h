#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a later launch of the program hands to the running instance: its working folder and
// its arguments, each argument whole.
namespace tovren::shell {

struct HandOver {
  std::string workingFolder;
  std::vector<std::string> arguments;  // the program path first
};

// The running instance's answer once it has handled a hand-over.
inline constexpr std::string_view kHandOverTaken = "ok";

// The most a hand-over may hold; the running instance drops a larger one unread.
inline constexpr std::size_t kHandOverMaxBytes = 1 << 20;

// {"cwd": …, "args": […]} as JSON; bytes that are not UTF-8 become U+FFFD.
std::string encodeHandOver(const HandOver& handOver);
// Nothing unless the text is exactly such a record.
std::optional<HandOver> decodeHandOver(std::string_view text);

}  // namespace tovren::shell
