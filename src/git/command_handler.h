#pragma once

#include <memory>
#include <string_view>

#include "git/command_queue.h"
#include "shell/builder.h"

namespace tovren::git {

// The host's only command handler: read_file, write_file and the six git
// commands. It reads a call's arguments on the main thread, so a bad one
// rejects before anything runs, then queues the command on its worker.
class CommandHandler {
 public:
  CommandHandler();
  // Answers false for a name it does not know; throws std::runtime_error for
  // a missing or non-string argument.
  bool operator()(std::string_view name, const shell::Json& args, const shell::ReplyPtr& reply,
                  const shell::FsScope& scope) const;

 private:
  std::shared_ptr<CommandQueue> queue_;
};

// The handler native start-up installs.
shell::CommandHandler command_handler();

}  // namespace tovren::git
