/*
 * Checks linkFromArguments, which picks a deep link from the process arguments. Besides the
 * program path and the automation flag, exactly one argument of a configured scheme yields that
 * link, and anything else yields none. The cases cover the flag on either side of the link, extra
 * links or files, look-alike and other schemes, capitals, a bare scheme and a link that fails to
 * parse.
 */
#include "shell/core/deep_link_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tovren::shell::linkFromArguments;

struct Case {
  const char* what;
  std::vector<std::string> arguments;
  std::optional<std::string> link;
};

// Names the case in test listings.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The configured schemes; the first argument in each case is the program path.
const std::vector<std::string> kSchemes = {"tovren"};
constexpr const char* kProgram = "/opt/tovren/tovren";
constexpr const char* kCallback = "tovren://auth?code=abc";

class DeepLinkRule : public ::testing::TestWithParam<Case> {};

// The case description is also streamed after the assertion, so a failure names the row that
// broke.
TEST_P(DeepLinkRule, TakesOnlyOneLinkOfAConfiguredScheme) {
  const Case& c = GetParam();
  EXPECT_EQ(linkFromArguments(c.arguments, kSchemes), c.link) << c.what;
}

// A capitalised scheme comes back with only the scheme lowered, the query keeping "AbC". Any
// second candidate, even a plain file name, yields no link at all.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DeepLinkRule,
    ::testing::Values(Case{"no arguments at all", {}, std::nullopt},
                      Case{"the program alone", {kProgram}, std::nullopt},
                      Case{"one link", {kProgram, kCallback}, kCallback},
                      Case{"the automation flag before the link", {kProgram, "--automation", kCallback}, kCallback},
                      Case{"the automation flag after the link", {kProgram, kCallback, "--automation"}, kCallback},
                      Case{"the automation flag alone", {kProgram, "--automation"}, std::nullopt},
                      Case{"two links", {kProgram, kCallback, "tovren://auth?code=def"}, std::nullopt},
                      Case{"a link and a file", {kProgram, kCallback, "notes.txt"}, std::nullopt},
                      Case{"not a URL", {kProgram, "notes.txt"}, std::nullopt},
                      Case{"an absolute path", {kProgram, "/home/ada/notes.txt"}, std::nullopt},
                      Case{"another scheme", {kProgram, "https://tovren.example/app?join=k3y"}, std::nullopt},
                      Case{"a scheme that only begins alike", {kProgram, "tovrenx://auth?code=abc"}, std::nullopt},
                      Case{"a scheme in capitals", {kProgram, "TOVREN://auth?code=AbC"}, "tovren://auth?code=AbC"},
                      Case{"a bare scheme", {kProgram, "tovren:"}, "tovren:"},
                      Case{"a link holding '|'", {kProgram, "tovren://auth?code=a|b"}, "tovren://auth?code=a|b"},
                      Case{"a link that does not parse", {kProgram, "tovren://[broken"}, std::nullopt}));

// With no configured schemes, even a well-formed link is not taken.
TEST(DeepLinkRuleSettings, WithoutSchemesNothingIsALink) {
  EXPECT_EQ(linkFromArguments({kProgram, kCallback}, {}), std::nullopt);
}

}  // namespace
