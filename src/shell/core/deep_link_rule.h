#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovren::shell {

// The host's own flag that lets WebKitWebDriver drive the window; it is never a link.
inline constexpr std::string_view kAutomationFlag = "--automation";

// The link a launch's argument list carries: exactly one argument after the program path (the
// automation flag not counted) that parses as an absolute URL of one of `schemes` (lower case).
// Answers the URL with its scheme in lower case, or nothing. "|" is kept: the hand-over between
// launches carries each argument whole.
std::optional<std::string> linkFromArguments(const std::vector<std::string>& arguments,
                                             const std::vector<std::string>& schemes);

}  // namespace tovren::shell
