#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "git/records.h"

// Readers of git's machine-readable output: porcelain v1 status and numstat,
// both NUL-separated, and the upstream counts of rev-list.
namespace tovren::git {

struct StatusEntry {
  std::string path;
  std::string status;
  bool staged = false;
};

struct LineCounts {
  std::uint32_t added = 0;
  std::uint32_t removed = 0;
};
using LineCountMap = std::unordered_map<std::string, LineCounts>;

struct UpstreamCounts {
  std::uint32_t behind = 0;
  std::uint32_t ahead = 0;
};

// An unsigned 32-bit decimal number with an optional leading "+"; nothing for
// anything else, a number too large included.
std::optional<std::uint32_t> parseCount(std::string_view text);

// "behind<blank>ahead", as rev-list --left-right --count prints @{u}...HEAD;
// a missing or unreadable item counts 0.
UpstreamCounts parseUpstreamCounts(std::string_view text);

// The one-letter status of a porcelain record with index column `x` and
// worktree column `y`.
std::string status_letter(char x, char y);

// status --porcelain=v1 -z output, in order; renames and copies give their new path.
std::vector<StatusEntry> parsePorcelainStatus(std::string_view output);

// Adds the counts of one diff --numstat -z output into `counts`.
void parse_numstat(std::string_view output, LineCountMap& counts);

// Joins each entry with its counts (0 and 0 when git gave none).
std::vector<GitFileStatus> build_file_statuses(const std::vector<StatusEntry>& entries, const LineCountMap& counts);

}  // namespace tovren::git
