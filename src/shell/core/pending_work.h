#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tovren::shell {

// Counts disk work that must not be cut off when the program ends (writes,
// removals, new folders), so that quitting can wait for it. Reads are never
// counted: one may block for good, and losing it loses nothing.
class PendingWork {
 public:
  // Held for as long as one piece of work runs; may be moved to another thread.
  class Ticket {
   public:
    Ticket(Ticket&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
    Ticket& operator=(Ticket&&) = delete;
    ~Ticket() {
      if (owner_) owner_->finish();
    }

   private:
    friend class PendingWork;
    explicit Ticket(PendingWork& owner) : owner_(&owner) {}
    PendingWork* owner_;
  };

  Ticket begin();
  // Blocks until every ticket handed out so far is gone.
  void waitUntilDone();
  std::size_t running() const;

 private:
  void finish();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace tovren::shell
