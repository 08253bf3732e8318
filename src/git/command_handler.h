#pragma once

#include <memory>
#include <string_view>

#include "shell/builder.h"
#include "shell/core/serial_worker.h"

namespace tovren::git {

// The host's only command handler: read_file, write_file and the six git
// commands. It reads a call's arguments on the main thread, so a bad one
// rejects before anything runs, then queues the command on its worker.
class CommandHandler final : public shell::CommandHandler {
 public:
  // Answers false for a name it does not know; throws std::runtime_error for
  // a missing or non-string argument.
  bool handle(std::string_view name, const shell::Json& args, const shell::ReplyPtr& reply,
              const shell::FsScope& scope) override;
  // Quitting waits for every write_file asked for, and so for the commands queued before it.
  void beforeExit() override;

 private:
  shell::SerialWorker worker_;
};

// The handler native start-up installs.
std::unique_ptr<shell::CommandHandler> command_handler();

}  // namespace tovren::git
