#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovren::shell {

using Json = nlohmann::ordered_json;
class App;

// The answer to one bridge call. Answer it once, on the main thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(const Json& value) = 0;
  virtual void reject(const std::string& message) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

// Where a call came from.
struct CallContext {
  App& app;
  std::string windowLabel;
};

// A shell module: commands reached as "plugin:<name>|<command>".
class Module {
 public:
  virtual ~Module() = default;
  // Runs once when the application is built, after the modules before it.
  virtual void setup(App&) {}
  // Runs on the main thread when quitting begins: the close of the last open window is asked, or
  // a signal asks the program to end. The windows and their pages may still be there.
  virtual void quitStarted(App&) {}
  // Runs on the main thread once the event loop has ended, right before the process exits.
  virtual void beforeExit() {}
  // Runs when a page of the window starts listening for `event`.
  virtual void listening(App&, std::string_view /*windowLabel*/, std::string_view /*event*/) {}
  // The commands it answers; the shell routes no other name to it.
  virtual std::vector<std::string> commands() const = 0;
  // Answers false when the module has no such command.
  virtual bool handle(std::string_view command, const Json& args, const ReplyPtr& reply,
                      CallContext& context) = 0;
};

}  // namespace tovren::shell
