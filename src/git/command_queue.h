#pragma once

#include <glib.h>

#include <functional>

#include "shell/module.h"

namespace tovren::git {

// Runs commands one at a time, in the order they arrive, on one worker thread
// of its own, so a slow git run never holds the main thread. Each answer goes
// back to its reply on the main thread (the default main context).
class CommandQueue {
 public:
  // Blocking work; it throws to reject the call with the exception's text.
  using Work = std::function<shell::Json()>;

  CommandQueue();
  ~CommandQueue();  // waits for the work already queued
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Call on the main thread.
  void submit(const shell::ReplyPtr& reply, Work work);

 private:
  GThreadPool* pool_;
};

}  // namespace tovren::git
