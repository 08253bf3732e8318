/*
 * Turns the git records into Json objects for pages. A status nests its file list, and a command
 * result carries its hash and error keys only when they are set.
 */
#include "git/records.h"

namespace tovren::git {

using shell::Json;

Json serialize_git_status(const GitStatus& status) {
  // Begun as an explicit array, so a status with no files still gives an empty list under "files".
  Json files = Json::array();
  for (const GitFileStatus& file : status.files) {
    files.push_back({{"path", file.path},
                     {"status", file.status},
                     {"staged", file.staged},
                     {"added", file.added},
                     {"removed", file.removed}});
  }
  return {{"branch", status.branch}, {"ahead", status.ahead}, {"behind", status.behind}, {"files", std::move(files)}};
}

Json serialize_file_diff(const FileDiff& diff) {
  return {{"path", diff.path}, {"head", diff.head}, {"working", diff.working}, {"unreadable", diff.unreadable}};
}

Json serialize_git_result(const GitResult& result) {
  Json record = {{"ok", result.ok}};
  if (result.hash) record["hash"] = *result.hash;
  if (result.error) record["error"] = *result.error;
  return record;
}

}  // namespace tovren::git
