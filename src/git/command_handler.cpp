/*
 * Turns a named host command and its JSON arguments into a blocking work closure and queues it on
 * the handler's serial worker. workFor checks and copies every argument first, so a bad call
 * throws on the calling thread and nothing is queued. The closures hold their strings by value but
 * the scope by reference, so the scope passed to handle must outlive the queued work.
 */
#include "git/command_handler.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "git/file_commands.h"
#include "git/git_commands.h"

namespace tovren::git {

namespace {

using shell::Json;
using Work = shell::SerialWorker::Work;
using AtQuit = shell::SerialWorker::AtQuit;

std::string argument(const Json& args, const char* key, std::string_view command) {
  const auto found = args.find(key);
  // Both failures name the command and the key, for example "invalid args for command git_push:
  // missing key repo".
  if (found == args.end())
    throw std::runtime_error("invalid args for command " + std::string(command) + ": missing key " + key);
  if (!found->is_string())
    throw std::runtime_error("invalid args for command " + std::string(command) + ": key " + key +
                             " must be a string");
  return found->get<std::string>();
}

// Arguments are read in the order of each command's keys, all before its work exists.
std::optional<Work> workFor(std::string_view name, const Json& args, const shell::FsScope& scope) {
  const auto read = [&](const char* key) { return argument(args, key, name); };
  if (name == "read_file") {
    std::string path = read("path");
    return [&scope, path] { return Json(read_file(scope, path)); };
  }
  if (name == "write_file") {
    std::string path = read("path");
    std::string contents = read("contents");
    return [&scope, path, contents] {
      write_file(scope, path, contents);
      return Json();
    };
  }
  if (name == "git_status") {
    std::string repo = read("repo");
    // git_status, git_stage, git_unstage, git_commit and git_push do not use the scope; among the
    // git commands, only git_diff_file does.
    return [repo] { return serialize_git_status(git_status(repo)); };
  }
  if (name == "git_diff_file") {
    std::string repo = read("repo");
    std::string path = read("path");
    return [&scope, repo, path] { return serialize_file_diff(git_diff_file(scope, repo, path)); };
  }
  if (name == "git_stage") {
    std::string repo = read("repo");
    std::string path = read("path");
    return [repo, path] { return serialize_git_result(git_stage(repo, path)); };
  }
  if (name == "git_unstage") {
    std::string repo = read("repo");
    std::string path = read("path");
    return [repo, path] { return serialize_git_result(git_unstage(repo, path)); };
  }
  if (name == "git_commit") {
    std::string repo = read("repo");
    std::string message = read("message");
    return [repo, message] { return serialize_git_result(git_commit(repo, message)); };
  }
  if (name == "git_push") {
    std::string repo = read("repo");
    return [repo] { return serialize_git_result(git_push(repo)); };
  }
  // An unknown name yields nothing, which handle reports as false without queuing anything.
  return std::nullopt;
}

}  // namespace

bool CommandHandler::handle(std::string_view name, const Json& args, const shell::ReplyPtr& reply,
                            const shell::FsScope& scope) {
  // This may throw while reading arguments; nothing is then submitted and the exception reaches
  // the caller.
  std::optional<Work> work = workFor(name, args, scope);
  if (!work) return false;
  // A write the page asked for must land; the other commands change nothing that a quit could cut
  // short, as git goes on by itself.
  worker_.submit(reply, std::move(*work), name == "write_file" ? AtQuit::mustFinish : AtQuit::mayDrop);
  return true;
}

// How long this waits depends on the AtQuit mark each job was given at submit.
void CommandHandler::beforeExit() { worker_.finish(); }

// Each call makes a new handler with a worker of its own.
std::unique_ptr<shell::CommandHandler> command_handler() { return std::make_unique<CommandHandler>(); }

}  // namespace tovren::git
