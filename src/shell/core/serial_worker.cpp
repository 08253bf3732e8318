#include "shell/core/serial_worker.h"

#include <glib.h>

#include <memory>
#include <string>

namespace tovren::shell {

namespace {

struct Answer {
  ReplyPtr reply;
  Json value;
  std::optional<std::string> error;
};

gboolean deliver(gpointer data) {
  const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  if (answer->error)
    answer->reply->reject(*answer->error);
  else
    answer->reply->resolve(answer->value);
  return G_SOURCE_REMOVE;
}

}  // namespace

SerialWorker::SerialWorker() : thread_([this] { serve(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialWorker::submit(const ReplyPtr& reply, Work work, AtQuit atQuit) {
  std::optional<PendingWork::Ticket> ticket;
  if (atQuit == AtQuit::mustFinish) ticket.emplace(mustFinish_.begin());
  {
    std::lock_guard lock(mutex_);
    // The program is ending: what is asked for now is never started.
    if (finishing_) return;
    queue_.push_back({std::move(work), reply, std::move(ticket)});
  }
  wake_.notify_all();
}

void SerialWorker::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
  mustFinish_.waitUntilDone();
}

std::optional<SerialWorker::Job> SerialWorker::next() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return !queue_.empty() || finishing_ || closing_; });
  // Quitting: the work still queued matters only up to the last piece that must land. The
  // tickets of the work that ran are gone, so what is counted is still in the queue.
  if (queue_.empty() || (finishing_ && mustFinish_.running() == 0)) return std::nullopt;
  Job job = std::move(queue_.front());
  queue_.pop_front();
  return job;
}

void SerialWorker::serve() {
  while (std::optional<Job> job = next()) {
    auto answer = std::make_unique<Answer>();
    try {
      answer->value = job->work();
    } catch (const std::exception& failure) {
      answer->error = failure.what();
    }
    job->work = nullptr;  // what it captured is dropped here, not on the main thread later
    job->ticket.reset();  // done: quitting may go on, and may already be waiting
    answer->reply = std::move(job->reply);
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, answer.release(), nullptr);
  }
}

}  // namespace tovren::shell
