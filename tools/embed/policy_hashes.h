#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dist_files.h"

namespace tovren::embed {

// "'sha256-" + standard base64 (with padding) of the SHA-256 digest + "'":
// a source expression for a content-security policy, 53 characters.
std::string policyHash(std::string_view bytes);

// The hash of every ".js" file, ordered by file name (the key's last
// segment) compared without regard to ASCII case; the key breaks ties so the
// order is the same on every build.
std::vector<std::string> scriptHashes(std::span<const DistFile> files);

// The hashes of an HTML file's own inline scripts and styles, in document
// order.
std::vector<std::string> pageHashes(const DistFile& page);

}  // namespace tovren::embed
