#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovren::embed {

// The text of every inline <script> (one without a src attribute) and every
// <style> element of an HTML page, in document order, with line breaks
// normalised to "\n" as the page's parser does before a policy hash is
// checked. Commented-out elements are skipped.
std::vector<std::string> inlineBlocks(std::string_view html);

}  // namespace tovren::embed
