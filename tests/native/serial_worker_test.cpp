/*
 * Tests that SerialWorker runs submitted work one item at a time, in submission order, and that
 * each answer reaches the shared RecordingReply in that same order, with a thrown exception
 * answered as a rejection. RunLog records what ran, under a mutex, because work runs on the
 * worker's thread. Gate holds one work item mid-run so a test can stage slow work. The quit tests
 * show that finish() waits for mustFinish work queued behind blocked work, drops mayDrop work
 * still queued, and never runs work submitted after it returns.
 */
#include "shell/core/serial_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "git_test_support.h"

namespace {

using tovren::shell::Json;
using tovren::shell::SerialWorker;
using tovren::testing::RecordingReply;
using AtQuit = SerialWorker::AtQuit;

// What the work ran, in the order it ran, from whichever thread.
class RunLog {
 public:
  // The work sleeps `takes` first (zero by default) outside the lock, so a slow entry never blocks
  // ran(). It then appends its name and answers the name as Json, which lets each answer be
  // matched to its entry.
  SerialWorker::Work entry(std::string name, std::chrono::milliseconds takes = {}) {
    return [this, name, takes] {
      std::this_thread::sleep_for(takes);
      std::lock_guard lock(mutex_);
      ran_.push_back(name);
      return Json(name);
    };
  }
  // Returns a copy taken under the lock, so the test can compare it while the worker thread may
  // still be appending.
  std::vector<std::string> ran() {
    std::lock_guard lock(mutex_);
    return ran_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> ran_;
};

TEST(SerialWorker, RunsAndAnswersInTheOrderAsked) {
  RunLog log;
  const auto reply = std::make_shared<RecordingReply>();
  SerialWorker worker;
  // The first takes longest; nothing may overtake it.
  worker.submit(reply, log.entry("large write", std::chrono::milliseconds(300)), AtQuit::mustFinish);
  worker.submit(reply, log.entry("small write"), AtQuit::mustFinish);
  // The expected "reject no such file" below shows the exception message becomes the rejection,
  // and that the failure does not stop the read queued after it.
  const auto failing = []() -> Json { throw std::runtime_error("no such file"); };
  worker.submit(reply, failing, AtQuit::mayDrop);
  worker.submit(reply, log.entry("read"), AtQuit::mayDrop);
  tovren::testing::pumpUntil([&] { return reply->answers.size() == 4; });
  // Three entries, not four, because the failing work throws before it can log anything.
  EXPECT_EQ(log.ran(), (std::vector<std::string>{"large write", "small write", "read"}));
  EXPECT_EQ(reply->answers, (std::vector<std::string>{R"(resolve "large write")", R"(resolve "small write")",
                                                      "reject no such file", R"(resolve "read")"}));
}

// Work that blocks until the test lets it go, and tells when it has started.
class Gate {
 public:
  // Sets started_ and then blocks on released_ before running the named entry. A promise can be
  // set only once, so each Gate suits a single work item.
  SerialWorker::Work hold(RunLog& log, std::string name) {
    return [this, &log, name] {
      started_.set_value();
      released_.wait();
      return log.entry(name)();
    };
  }
  void waitUntilStarted() { startedFuture_.wait(); }
  void release() { release_.set_value(); }

 private:
  std::promise<void> started_;
  // Taken in the member initialiser, which relies on started_ being declared above it.
  std::future<void> startedFuture_ = started_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST(SerialWorker, QuittingRunsAWriteQueuedBehindSlowWorkAndNothingAskedAfter) {
  RunLog log;
  Gate commit;
  const auto reply = std::make_shared<RecordingReply>();
  {
    SerialWorker worker;
    worker.submit(reply, commit.hold(log, "commit"), AtQuit::mayDrop);
    worker.submit(reply, log.entry("write"), AtQuit::mustFinish);
    // finish() is called on another thread because it blocks while the commit is held, and the
    // main thread must stay free to release it.
    auto quitting = std::async(std::launch::async, [&] { worker.finish(); });
    // 300 ms is ample time for finish() to have returned had it ignored the write queued behind
    // the commit.
    EXPECT_EQ(quitting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the quit did not wait for the write queued behind the commit";
    commit.release();
    quitting.get();
    EXPECT_EQ(log.ran(), (std::vector<std::string>{"commit", "write"}));
    // Submitted after finish() has returned; the check after the scope shows it never runs.
    worker.submit(reply, log.entry("asked for after the quit began"), AtQuit::mustFinish);
  }  // the worker has ended here
  EXPECT_EQ(log.ran(), (std::vector<std::string>{"commit", "write"}));
}

TEST(SerialWorker, QuittingDoesNotWaitForWorkThatMayBeDropped) {
  RunLog log;
  Gate push;
  const auto reply = std::make_shared<RecordingReply>();
  {
    SerialWorker worker;
    worker.submit(reply, log.entry("write"), AtQuit::mustFinish);
    // A push that hangs on its remote; a status waits behind it.
    worker.submit(reply, push.hold(log, "push"), AtQuit::mayDrop);
    worker.submit(reply, log.entry("status"), AtQuit::mayDrop);
    // Waiting here means the push is already running and the status is still queued when the quit
    // begins.
    push.waitUntilStarted();
    auto quitting = std::async(std::launch::async, [&] { worker.finish(); });
    EXPECT_EQ(quitting.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the quit waited for a push";
    // The push is still running on the worker's thread, so it must be released before the scope
    // closes.
    push.release();  // lets the worker end, as the test must
  }
  // "status" is absent: mayDrop work still queued when the quit began was dropped.
  EXPECT_EQ(log.ran(), (std::vector<std::string>{"write", "push"}));
}

}  // namespace
