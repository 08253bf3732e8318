/*
 * Tests the single-instance claim over a Unix socket. The first claimInstance on a place answers
 * Listening, and its socket is handed to a HandOverServer that collects each later launch's
 * working folder and arguments. A later claim answers HandedOver, or Alone when it cannot hand
 * over. Each Launch runs its claim on its own thread, while the test thread drives the default
 * GLib main context through iterateUntil so the server can accept and read. Other tests feed the
 * server raw connections, race three launches, and check which folders instancePlace accepts as
 * the socket's home.
 */
#include "shell/core/instance_socket.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "shell/core/hand_over_server.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace tovren::shell;
using tovren::testing::TempFolder;

// Per the tests below, this names both the socket file, identifier plus ".sock", and the fallback
// folder, identifier plus "-" plus the effective uid.
constexpr const char* kIdentifier = "com.veldmark.tovren";

// Runs the default main context until `done` holds; a stuck server fails the test instead of hanging.
void iterateUntil(const std::function<bool()>& done, const char* what) {
  // The deadline is 20 seconds on the monotonic clock, so it is not moved by changes to the wall
  // clock.
  const gint64 until = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done()) {
    // A timeout records a fatal failure and returns from this helper only, so the calling test
    // runs on into its own checks.
    ASSERT_LT(g_get_monotonic_time(), until) << "timed out waiting for " << what;
    // Passing FALSE makes the iteration non-blocking, so the deadline is rechecked even when no
    // source is ready. The yield lets the launch thread make progress during the spin.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::yield();
  }
}

// A claim made on its own thread, as a later launch does it in its own process.
class Launch {
 public:
  // The thread starts in the initializer list; claim_ and done_ are declared before thread_, so
  // both exist before the thread body can write them.
  Launch(InstancePlace place, HandOver handOver)
      : thread_([this, place = std::move(place), handOver = std::move(handOver)] {
          // claim_ is written here and read by the test thread only after it sees done_ true. The
          // atomic store after this write orders the two.
          claim_ = claimInstance(place, handOver);
          done_ = true;
          // Wakes the default main context, so a loop blocked in it returns and rechecks done().
          g_main_context_wakeup(nullptr);
        }) {}
  // Joining here means a Launch cannot go out of scope while its claim is still running. A claim
  // that never returns hangs the test at this point.
  ~Launch() { thread_.join(); }
  bool done() const { return done_; }
  InstanceClaim& claim() { return claim_; }

 private:
  // This placeholder stays visible only if claim() is read before done() holds.
  InstanceClaim claim_ = Alone{"not finished"};
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// Each test gets a fresh TempFolder whose "run" subfolder serves as the runtime folder given to
// instancePlace.
class InstanceSocket : public ::testing::Test {
 protected:
  // The third argument to instancePlace, the fallback root, is empty here. std::get throws if the
  // answer is the error-string alternative instead of an InstancePlace.
  InstancePlace place() const { return std::get<InstancePlace>(instancePlace(kIdentifier, folder_.at("run"), "")); }

  // Mode 0700 keeps the runtime folder closed to other users, as the FallbackPlace cases require
  // of their folder.
  void SetUp() override { ASSERT_EQ(mkdir(folder_.at("run").c_str(), 0700), 0); }

  // Becomes the running instance and serves hand-overs into `received`.
  std::unique_ptr<HandOverServer> serve(guint timeoutMs = 5000, std::size_t maxBytes = kHandOverMaxBytes) {
    // On a fresh folder this first claim, with working folder "/" and one argument, must come back
    // Listening.
    auto claim = claimInstance(place(), {"/", {"tovren"}});
    auto* listening = std::get_if<Listening>(&claim);
    // ADD_FAILURE is used instead of ASSERT because this function returns a value, and ASSERT can
    // only return from void functions.
    if (!listening) {
      ADD_FAILURE() << "the first launch did not become the instance";
      return nullptr;
    }
    // The server takes over the listening socket. Each hand-over it decodes is appended to
    // received_. The silent-peer test passes a 100 ms timeout, and the oversized test passes a
    // 256-byte limit.
    return std::make_unique<HandOverServer>(
        std::move(listening->socket), [this](const HandOver& h) { received_.push_back(h); }, timeoutMs, maxBytes);
  }

  // Connects with a bare socket instead of claimInstance, so a test can send arbitrary bytes or
  // nothing at all.
  UniqueFd rawConnection() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // instancePlace refuses socket paths too long for sun_path (see the last test), so a place
    // obtained from it fits this copy.
    std::strcpy(address.sun_path, place().socketPath.c_str());
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // EXPECT is used for the same reason as in serve: this function returns a value.
    EXPECT_EQ(connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  }

  // Serves until the server closes `fd`; answers what the server sent first.
  static std::string answerBeforeClose(int fd) {
    // answer is written only by the reader thread and read here after join, so it needs no lock.
    std::string answer;
    std::atomic<bool> closed = false;
    // The reader blocks in recv while this thread pumps the main context, letting the server run
    // its timeout or reject and then close. recv answers 0 at close or -1 on error, and either
    // ends the loop.
    std::thread reader([&] {
      // With a 16-byte buffer, a longer answer arrives in several chunks, appended in order.
      char buffer[16];
      for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
      closed = true;
      g_main_context_wakeup(nullptr);
    });
    iterateUntil([&] { return closed.load(); }, "the server to close the connection");
    reader.join();
    return answer;
  }

  TempFolder folder_;
  std::vector<HandOver> received_;
};

TEST_F(InstanceSocket, ALaterLaunchHandsItsArgumentsOver) {
  auto server = serve();
  // The '|' in the link and the non-ASCII argument must come through byte for byte.
  const HandOver later{"/home/ada/work", {"/opt/tovren", "tovren://auth?code=a|b", "ünïcode"}};
  Launch launch(place(), later);
  iterateUntil([&] { return launch.done(); }, "the hand-over");
  // HandedOver tells only the launching side's view; the size and field checks confirm the server
  // really received the hand-over.
  EXPECT_TRUE(std::holds_alternative<HandedOver>(launch.claim()));
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0].workingFolder, later.workingFolder);
  EXPECT_EQ(received_[0].arguments, later.arguments);
}

// Leaving the block closes the claimed socket but leaves its file behind. A new claim must then
// take over the path instead of treating it as a live instance.
TEST_F(InstanceSocket, ASocketLeftByACrashIsReplaced) {
  {
    auto claim = claimInstance(place(), {"/", {"tovren"}});
    ASSERT_TRUE(std::holds_alternative<Listening>(claim));
  }  // closed without removing the file, as a killed process leaves it
  ASSERT_TRUE(fs::exists(place().socketPath));
  auto server = serve();
  Launch launch(place(), {"/", {"tovren"}});
  iterateUntil([&] { return launch.done(); }, "the hand-over");
  EXPECT_TRUE(std::holds_alternative<HandedOver>(launch.claim()));
}

// A regular file sits where the socket belongs. The claim gives up with Alone, and the file's
// contents are left untouched.
TEST_F(InstanceSocket, SomethingElseAtTheSocketPathIsLeftAlone) {
  folder_.file("run/com.veldmark.tovren.sock", "not a socket");
  auto claim = claimInstance(place(), {"/", {"tovren"}});
  EXPECT_TRUE(std::holds_alternative<Alone>(claim));
  EXPECT_EQ(TempFolder::contentsOf(place().socketPath), "not a socket");
}

TEST_F(InstanceSocket, ASilentPeerDoesNotHoldUpTheNextHandOverAndIsDroppedInTime) {
  // The 100 ms timeout lets the silent connection be dropped well within iterateUntil's deadline.
  auto server = serve(100);
  // The silent connection is opened first and never writes. The launch behind it must still be
  // handed over, so one quiet peer cannot block the server.
  UniqueFd silent = rawConnection();
  Launch launch(place(), {"/", {"tovren", "tovren://auth?code=x"}});
  iterateUntil([&] { return launch.done(); }, "the hand-over behind a silent peer");
  EXPECT_TRUE(std::holds_alternative<HandedOver>(launch.claim()));
  EXPECT_EQ(answerBeforeClose(silent.get()), "");
}

TEST_F(InstanceSocket, ABrokenOrOversizedHandOverIsDroppedUnanswered) {
  // Per-connection limit of 256 bytes, against a 1000-character argument below.
  auto server = serve(5000, 256);
  UniqueFd broken = rawConnection();
  // Nine bytes of JSON whose "cwd" is a number. Shutting down the write side then gives the server
  // end of stream.
  ASSERT_EQ(send(broken.get(), "{\"cwd\":1}", 9, 0), 9);
  shutdown(broken.get(), SHUT_WR);
  Launch oversized(place(), {"/", {"tovren", std::string(1000, 'x')}});
  iterateUntil([&] { return oversized.done(); }, "the oversized hand-over");
  // A hand-over over the size limit is not received, so the launch does not count as handed over
  // and reports Alone.
  EXPECT_TRUE(std::holds_alternative<Alone>(oversized.claim()));
  EXPECT_EQ(answerBeforeClose(broken.get()), "");
  EXPECT_TRUE(received_.empty());
}

// Twenty rounds give a race between the three simultaneous launches many chances to show. Each
// round must end with exactly one Listening and two HandedOver.
TEST_F(InstanceSocket, LaunchesAtTheSameMomentEndWithOneInstance) {
  for (int round = 0; round < 20; ++round) {
    std::unique_ptr<HandOverServer> server;
    std::vector<std::unique_ptr<Launch>> launches;
    for (int i = 0; i < 3; ++i) launches.push_back(std::make_unique<Launch>(place(), HandOver{"/", {"tovren"}}));
    iterateUntil(
        [&] {
          for (auto& launch : launches) {
            // The Listening socket is moved into a server as soon as it appears, inside the wait,
            // so the two other launches can be served. Without that, they would only end when
            // their own hand-over attempt gave up.
            auto* listening = launch->done() ? std::get_if<Listening>(&launch->claim()) : nullptr;
            if (listening && !server)
              server = std::make_unique<HandOverServer>(std::move(listening->socket), [](const HandOver&) {});
          }
          for (auto& launch : launches)
            if (!launch->done()) return false;
          return true;
        },
        "the launches");
    int instances = 0, handedOver = 0;
    for (auto& launch : launches) {
      instances += std::holds_alternative<Listening>(launch->claim());
      handedOver += std::holds_alternative<HandedOver>(launch->claim());
    }
    EXPECT_EQ(instances, 1) << "round " << round;
    EXPECT_EQ(handedOver, 2) << "round " << round;
    // Removing the socket file makes the next round start from an empty folder. The round's server
    // is destroyed after this, at the end of the loop body.
    fs::remove(place().socketPath);
  }
}

// prepare sets up the fallback root before instancePlace runs, and usable says whether an
// InstancePlace is expected.
struct PlaceCase {
  const char* what;
  std::function<void(const TempFolder&)> prepare;
  bool usable;
};

// Names the case in test listings.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.what; }

class FallbackPlace : public ::testing::TestWithParam<PlaceCase> {};

// With an empty runtime folder, instancePlace uses a folder named identifier plus "-" plus the
// euid under the given root. The test checks the socket path inside it and that its mode is 0700.
TEST_P(FallbackPlace, IsThisUsersOwnClosedFolder) {
  TempFolder tmp;
  GetParam().prepare(tmp);
  const auto place = instancePlace(kIdentifier, "", tmp.root());
  const std::string folder = tmp.at(std::string(kIdentifier) + "-" + std::to_string(geteuid()));
  ASSERT_EQ(std::holds_alternative<InstancePlace>(place), GetParam().usable) << GetParam().what;
  if (!GetParam().usable) return;
  EXPECT_EQ(std::get<InstancePlace>(place).socketPath, folder + "/com.veldmark.tovren.sock");
  struct stat info {};
  // lstat reports the entry itself, so a symlink in that place would not pass as its target
  // folder.
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Built the same way as the folder in the test above, so prepare can place things exactly where
// instancePlace looks.
const std::string kFallback = std::string(kIdentifier) + "-" + std::to_string(geteuid());

INSTANTIATE_TEST_SUITE_P(
    Folders, FallbackPlace,
    ::testing::Values(PlaceCase{"a folder created now", [](const TempFolder&) {}, true},
                      PlaceCase{"an own closed folder from before",
                                [](const TempFolder& t) { mkdir(t.at(kFallback).c_str(), 0700); }, true},
                      PlaceCase{"a symlink to an own folder",
                                [](const TempFolder& t) {
                                  // The link's target is owned by this user and is 0700, yet the
                                  // link itself must be refused.
                                  mkdir(t.at("elsewhere").c_str(), 0700);
                                  symlink(t.at("elsewhere").c_str(), t.at(kFallback).c_str());
                                },
                                false},
                      PlaceCase{"a folder open to others",
                                [](const TempFolder& t) {
                                  mkdir(t.at(kFallback).c_str(), 0700);
                                  // chmod after mkdir: mkdir's mode is narrowed by the umask, so
                                  // 0777 passed there may not end up open to others.
                                  chmod(t.at(kFallback).c_str(), 0777);
                                },
                                false},
                      PlaceCase{"a file in its place", [](const TempFolder& t) { t.file(kFallback, "x"); }, false}));

TEST(InstancePlaceRules, AFolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  TempFolder tmp;
  mkdir(tmp.at(kFallback).c_str(), 0700);
  // Only root may change an owner; uid and gid 65534 differ from root's 0, so the folder no longer
  // belongs to the euid running the test.
  ASSERT_EQ(chown(tmp.at(kFallback).c_str(), 65534, 65534), 0);
  EXPECT_FALSE(std::holds_alternative<InstancePlace>(instancePlace(kIdentifier, "", tmp.root())));
}

TEST(InstancePlaceRules, ASocketPathTooLongForAnAddressIsRefused) {
  TempFolder tmp;
  // A name of 120 characters alone already exceeds the size of sun_path, so any socket path inside
  // this folder is too long.
  const std::string deep = tmp.at(std::string(120, 'd'));
  mkdir(deep.c_str(), 0700);
  // Here the runtime folder is given and the fallback root is empty. The answer is the
  // error-string alternative.
  const auto place = instancePlace(kIdentifier, deep, "");
  ASSERT_TRUE(std::holds_alternative<std::string>(place));
  EXPECT_NE(std::get<std::string>(place).find("too long"), std::string::npos);
}

}  // namespace
