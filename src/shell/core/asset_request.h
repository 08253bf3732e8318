#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_file_set.h"

namespace tovren::shell {

// One answer of the app:// origin.
struct ServedAsset {
  std::string servedKey;
  std::vector<std::uint8_t> body;
  std::string contentType;
  // The response is rendered as a page and must carry the content-security
  // policy built from `policyHashes`.
  bool html = false;
  std::vector<std::string> policyHashes;
};

// Resolves a request path (query and fragment are ignored) to an embedded
// file, falling back to "<key>.html", "<key>/index.html" and "/index.html";
// nothing when none of them decodes.
std::optional<ServedAsset> serveAsset(const assets::EmbeddedFileSet& files, std::string_view urlPath);

}  // namespace tovren::shell
