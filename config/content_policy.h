#pragma once

#include <string>
#include <vector>

namespace tovren::config {

// The policy of every page the desktop shell serves from its own origin.
std::string shellContentPolicy();

// The Content-Security-Policy header value of one HTML response of the shell:
// the shell's policy with the page's script hashes admitted right after
// "'self'" in script-src, and `extraConnect` (the test host's loopback relay)
// at the end of connect-src.
std::string shellContentPolicyHeader(const std::vector<std::string>& scriptHashes,
                                     const std::vector<std::string>& extraConnect = {});

}  // namespace tovren::config
