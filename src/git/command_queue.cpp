#include "git/command_queue.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace tovren::git {

namespace {

struct Job {
  CommandQueue::Work work;
  shell::ReplyPtr reply;  // held, answered and released on the main thread only
  shell::Json value;
  std::optional<std::string> error;
};

gboolean answer(gpointer data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  if (job->error)
    job->reply->reject(*job->error);
  else
    job->reply->resolve(job->value);
  return G_SOURCE_REMOVE;
}

void runJob(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  try {
    job->value = job->work();
  } catch (const std::exception& failure) {
    job->error = failure.what();
  }
  job->work = nullptr;  // what it captured is dropped here, not on the main thread later
  g_idle_add_full(G_PRIORITY_DEFAULT, answer, job, nullptr);
}

}  // namespace

CommandQueue::CommandQueue() {
  GError* error = nullptr;
  // One exclusive thread takes the jobs in the order they were pushed.
  pool_ = g_thread_pool_new(runJob, nullptr, 1, TRUE, &error);
  if (!pool_) {
    const std::string reason = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the command worker: " + reason);
  }
}

CommandQueue::~CommandQueue() { g_thread_pool_free(pool_, FALSE, TRUE); }

void CommandQueue::submit(const shell::ReplyPtr& reply, Work work) {
  g_thread_pool_push(pool_, new Job{std::move(work), reply, {}, {}}, nullptr);
}

}  // namespace tovren::git
