#pragma once

#include <string>
#include <variant>

#include "shell/core/hand_over.h"
#include "shell/core/unique_fd.h"

// One running instance per user: the first launch listens on a Unix socket, a later launch
// hands its arguments over through it and ends.
namespace tovren::shell {

struct InstancePlace {
  std::string socketPath;
  std::string lockPath;  // held only while a launch decides which side it is on
};

// The place of `identifier`'s socket: in `runtimeDir` ($XDG_RUNTIME_DIR) when that is set, else
// in "<tmpDir>/<identifier>-<uid>", created 0700. A folder that is a symlink, is not the user's
// own or lets others in is refused, and so is a socket path too long for a socket address.
// Answers the place or why there is none.
std::variant<InstancePlace, std::string> instancePlace(const std::string& identifier, const std::string& runtimeDir,
                                                       const std::string& tmpDir);

struct HandedOver {};  // the running instance took the hand-over: this launch ends
struct Listening {     // this process is the running instance now
  UniqueFd socket;
};
struct Alone {  // no single instance for this process
  std::string reason;
};
using InstanceClaim = std::variant<HandedOver, Listening, Alone>;

// True when the process at the other end of a connected Unix socket runs as this user.
bool peerIsSameUser(int fd);

// Hands `handOver` to the running instance and waits for its answer, or becomes the running
// instance: a socket nobody listens on (left by a crash) is replaced. Both sides accept only a
// peer of the same user. Launches at the same moment decide one after the other.
InstanceClaim claimInstance(const InstancePlace& place, const HandOver& handOver);

}  // namespace tovren::shell
