/*
 * Settles which launch is the running instance. instancePlace picks a private folder and the
 * socket and lock paths. claimInstance then takes an exclusive flock on the lock file and tries to
 * connect. A refused or missing socket makes this launch listen there, while a live instance gets
 * the encoded hand-over and must answer "ok". The lock is held across the connect and the listen,
 * so two launches cannot both find nobody listening.
 */
#include "shell/core/instance_socket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tovren::shell {

namespace {

// A launch whose hand-over is dropped (the instance was just closing) tries again this often.
constexpr int kClaimRounds = 3;
constexpr int kListenBacklog = 16;

std::string failure(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Nothing when the folder is the user's own, a real folder and closed to others.
std::optional<std::string> privateFolderProblem(const std::string& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return failure("cannot inspect " + folder, errno);
  if (S_ISLNK(info.st_mode)) return folder + " is a symlink";
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if (info.st_uid != geteuid()) return folder + " belongs to another user";
  if ((info.st_mode & 077) != 0) return folder + " is open to other users";
  return std::nullopt;
}

bool socketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating NUL; on Linux sun_path holds 108 bytes, so 107
  // characters at most.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Sets errno when it fails.
UniqueFd connectTo(const std::string& path) {
  sockaddr_un address;
  // The result goes unchecked here because instancePlace already refused a path that is too long.
  socketAddress(path, address);
  UniqueFd peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!peer) return peer;
  int status;
  do status = connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  while (status != 0 && errno == EINTR);
  if (status != 0) {
    // errno is saved around reset, which closes the socket and may change it, because the caller
    // reads errno.
    const int error = errno;
    peer.reset();
    errno = error;
  }
  return peer;
}

InstanceClaim listenAt(const std::string& path) {
  struct stat info {};
  // lstat judges a symlink at the path as itself, and it is then refused as not a socket.
  if (lstat(path.c_str(), &info) == 0) {
    // Only a socket nobody answers on is ours to replace.
    if (!S_ISSOCK(info.st_mode)) return Alone{path + " is not a socket"};
    // bind fails on an existing path, so a socket left by a crashed instance is unlinked first.
    // This is reached only after a connect was refused or found nothing.
    if (unlink(path.c_str()) != 0) return Alone{failure("cannot remove the stale " + path, errno)};
  }
  sockaddr_un address;
  socketAddress(path, address);
  UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return Alone{failure("cannot create a socket", errno)};
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    return Alone{failure("cannot bind " + path, errno)};
  if (listen(listener.get(), kListenBacklog) != 0) return Alone{failure("cannot listen on " + path, errno)};
  return Listening{std::move(listener)};
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A send of zero bytes counts as failure, so the loop cannot spin.
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Sends the hand-over and waits, without a limit, for the instance's answer: its main thread
// may be busy for a while (a push to a slow remote).
bool handOverTo(int fd, const std::string& message) {
  // Shutting down the writing side is how the server's recv gets 0 and knows the message is
  // complete.
  if (!writeAll(fd, message) || shutdown(fd, SHUT_WR) != 0) return false;
  std::string answer;
  char buffer[16];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
    // More bytes than "ok" can never match, so reading stops early.
    if (answer.size() > kHandOverTaken.size()) return false;
  }
  return answer == kHandOverTaken;
}

}  // namespace

std::variant<InstancePlace, std::string> instancePlace(const std::string& identifier, const std::string& runtimeDir,
                                                       const std::string& tmpDir) {
  std::string folder = runtimeDir;
  if (folder.empty()) {
    folder = tmpDir + "/" + identifier + "-" + std::to_string(geteuid());
    // EEXIST is accepted because privateFolderProblem then checks the folder's owner and mode.
    // Example: identifier "app", uid 1000 and tmpDir "/tmp" give "/tmp/app-1000/app.sock".
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure("cannot create " + folder, errno);
  }
  if (auto problem = privateFolderProblem(folder)) return *problem;
  InstancePlace place{folder + "/" + identifier + ".sock", folder + "/" + identifier + ".lock"};
  sockaddr_un address;
  if (!socketAddress(place.socketPath, address)) return "the socket path " + place.socketPath + " is too long";
  return place;
}

bool peerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

InstanceClaim claimInstance(const InstancePlace& place, const HandOver& handOver) {
  std::string message = encodeHandOver(handOver);
  // Arguments too large to hand over still end this launch in favour of the running one.
  if (message.size() > kHandOverMaxBytes)
    message = encodeHandOver({handOver.workingFolder, {handOver.arguments.empty() ? "" : handOver.arguments.front()}});
  for (int round = 0; round < kClaimRounds; ++round) {
    // The lock file is reopened each round; O_NOFOLLOW refuses a symlink at its path.
    UniqueFd lock(open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) return Alone{failure("cannot open " + place.lockPath, errno)};
    while (flock(lock.get(), LOCK_EX) != 0)
      if (errno != EINTR) return Alone{failure("cannot lock " + place.lockPath, errno)};

    UniqueFd peer = connectTo(place.socketPath);
    if (!peer) {
      if (errno != ECONNREFUSED && errno != ENOENT) return Alone{failure("cannot reach the running instance", errno)};
      // Nobody listens: this launch becomes the instance, before the next one may decide.
      return listenAt(place.socketPath);
    }
    // The lock is released before the hand-over, so other launches are not held while the instance
    // is busy answering.
    lock.reset();
    if (!peerIsSameUser(peer.get())) return Alone{"the instance socket belongs to another user"};
    // A hand-over that fails, for example because the instance was ending and closed the
    // connection unanswered, leads to another round.
    if (handOverTo(peer.get(), message)) return HandedOver{};
  }
  return Alone{"the running instance did not take the hand-over"};
}

}  // namespace tovren::shell
