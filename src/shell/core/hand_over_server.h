#pragma once

#include <glib.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/core/hand_over.h"
#include "shell/core/unique_fd.h"

namespace tovren::shell {

// The running instance's side of the socket, served on the default GLib main context. Each
// connection is read without blocking the loop; one that sends more than the bound, sends
// nothing valid, is not the same user or does not finish within the time limit is closed
// unanswered. A complete hand-over goes to the handler, then the sender gets its answer.
class HandOverServer {
 public:
  using Handler = std::function<void(const HandOver&)>;

  HandOverServer(UniqueFd listening, Handler handler, guint timeoutMs = 5000, std::size_t maxBytes = kHandOverMaxBytes);
  ~HandOverServer();
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Takes no further hand-over, for a program that is ending. The socket and the connections
  // under way stay open and unanswered, so a later launch waits until this process has ended
  // and then takes its place, as after a crash.
  void stopTaking();

 private:
  struct Connection;
  static gboolean onListening(gint fd, GIOCondition, gpointer self);
  static gboolean onReadable(gint fd, GIOCondition, gpointer connection);
  static gboolean onTimeout(gpointer connection);
  void accept();
  // Reads what has arrived; false once the connection is done with.
  bool read(Connection& connection);

  UniqueFd listening_;
  Handler handler_;
  guint timeoutMs_;
  std::size_t maxBytes_;
  guint source_ = 0;
  std::map<int, std::unique_ptr<Connection>> connections_;
};

}  // namespace tovren::shell
