#include "git/command_handler.h"

namespace tovren::git {

bool command_handler(std::string_view, const shell::Json&, const shell::ReplyPtr&) { return false; }

}  // namespace tovren::git
