/*
 * A counter under a mutex: begin raises it and hands out a Ticket whose destruction calls finish,
 * and waitUntilDone sleeps until finish brings it to zero.
 */
#include "shell/core/pending_work.h"

namespace tovren::shell {

PendingWork::Ticket PendingWork::begin() {
  std::lock_guard lock(mutex_);
  ++running_;
  return Ticket(*this);
}

void PendingWork::finish() {
  std::lock_guard lock(mutex_);
  if (--running_ == 0) idle_.notify_all();
}

void PendingWork::waitUntilDone() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

std::size_t PendingWork::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace tovren::shell
