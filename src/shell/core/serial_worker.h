#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/core/pending_work.h"
#include "shell/module.h"

namespace tovren::shell {

// Runs blocking work one piece at a time, in the order it was asked for, on a
// thread of its own, so that two changes of one file can never overtake each
// other and a slow one never holds the main thread. Each answer goes back to
// its reply on the main thread (the default main context).
class SerialWorker {
 public:
  // Blocking work; it throws to reject the call with the exception's text.
  using Work = std::function<Json()>;
  // Whether quitting waits for the work: a write must land, a read or a
  // status may be dropped.
  enum class AtQuit { mayDrop, mustFinish };

  SerialWorker();
  // Runs what is queued, then stops.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Call on the main thread. Work that must finish counts from this moment.
  void submit(const ReplyPtr& reply, Work work, AtQuit atQuit);

  // For quitting, on the main thread: runs the work queued up to the last
  // piece that must finish, in order, and returns once that has run. Nothing
  // after it, and nothing asked for later, is started. Work under way that
  // may be dropped is not waited for.
  void finish();

 private:
  struct Job {
    Work work;
    ReplyPtr reply;  // held, answered and released on the main thread only
    std::optional<PendingWork::Ticket> ticket;
  };

  void serve();
  // Takes the next job to run; nothing once the worker is to stop.
  std::optional<Job> next();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool finishing_ = false;  // quitting: only what must finish still runs
  bool closing_ = false;    // destroyed: everything queued still runs
  PendingWork mustFinish_;
  std::thread thread_;
};

}  // namespace tovren::shell
