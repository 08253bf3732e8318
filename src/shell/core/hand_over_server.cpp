/*
 * Serves the listening socket through GLib sources. onListening accepts every waiting connection
 * and gives each one a read source and a timeout source. Whichever source ends the connection
 * removes the other one and erases the connection from connections_, which is keyed by its
 * descriptor. read gathers bytes until the sender shuts down writing, then decodes them, calls the
 * handler and answers.
 */
#include "shell/core/hand_over_server.h"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "shell/core/instance_socket.h"

namespace tovren::shell {

struct HandOverServer::Connection {
  HandOverServer& server;
  UniqueFd fd;
  std::string received;
  guint readSource = 0;
  guint timeoutSource = 0;
};

HandOverServer::HandOverServer(UniqueFd listening, Handler handler, guint timeoutMs, std::size_t maxBytes)
    : listening_(std::move(listening)), handler_(std::move(handler)), timeoutMs_(timeoutMs), maxBytes_(maxBytes) {
  source_ = g_unix_fd_add(listening_.get(), G_IO_IN, &HandOverServer::onListening, this);
}

HandOverServer::~HandOverServer() { stopTaking(); }

void HandOverServer::stopTaking() {
  if (source_ == 0) return;
  g_source_remove(std::exchange(source_, 0));
  for (auto& [fd, connection] : connections_) {
    g_source_remove(connection->readSource);
    g_source_remove(connection->timeoutSource);
  }
}

gboolean HandOverServer::onListening(gint, GIOCondition, gpointer self) {
  static_cast<HandOverServer*>(self)->accept();
  return G_SOURCE_CONTINUE;
}

void HandOverServer::accept() {
  for (;;) {
    // The listening socket is non-blocking, so the loop ends at EAGAIN once the backlog is
    // drained. Accepted sockets are non-blocking too, so read never stalls the main loop.
    UniqueFd fd(accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // EAGAIN: nothing more waiting
    }
    if (!peerIsSameUser(fd.get())) continue;
    // The key is taken before fd is moved into the Connection.
    const int key = fd.get();
    auto connection = std::make_unique<Connection>(Connection{*this, std::move(fd), {}, 0, 0});
    connection->readSource =
        g_unix_fd_add(key, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &HandOverServer::onReadable, connection.get());
    connection->timeoutSource = g_timeout_add(timeoutMs_, &HandOverServer::onTimeout, connection.get());
    connections_[key] = std::move(connection);
  }
}

gboolean HandOverServer::onReadable(gint fd, GIOCondition, gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  HandOverServer& server = connection.server;
  if (server.read(connection)) return G_SOURCE_CONTINUE;
  // Returning G_SOURCE_REMOVE removes the read source, so only the timeout needs removing. The
  // erase comes last because it destroys the connection that both references point into.
  g_source_remove(connection.timeoutSource);
  server.connections_.erase(fd);
  return G_SOURCE_REMOVE;
}

gboolean HandOverServer::onTimeout(gpointer data) {
  auto& connection = *static_cast<Connection*>(data);
  HandOverServer& server = connection.server;
  g_source_remove(connection.readSource);
  server.connections_.erase(connection.fd.get());
  return G_SOURCE_REMOVE;
}

bool HandOverServer::read(Connection& connection) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = recv(connection.fd.get(), buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN means everything sent so far has been read: keep the connection and wait for more.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    if (got == 0) break;
    connection.received.append(buffer, static_cast<std::size_t>(got));
    if (connection.received.size() > maxBytes_) return false;
  }
  // The sender has finished writing.
  if (const auto handOver = decodeHandOver(connection.received)) {
    handler_(*handOver);
    // MSG_NOSIGNAL keeps a sender that has already gone from raising SIGPIPE in this process.
    send(connection.fd.get(), kHandOverTaken.data(), kHandOverTaken.size(), MSG_NOSIGNAL);
  }
  return false;
}

}  // namespace tovren::shell
