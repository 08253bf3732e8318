/*
 * Drives CommandHandler the way a caller does. handle takes a command name, JSON arguments, a
 * shared reply and the FsScope, answers at once whether it took the name, and throws for bad
 * arguments before any work starts. Answers arrive later on the RecordingReply as lines of the
 * form "resolve <json>" or "reject <message>". The tests pump until enough have arrived and expect
 * them in the order the calls were sent. Each test gets an IsolatedGit with a fresh repository
 * holding the untracked files a.txt and b.txt, and a scope over the IsolatedGit's home folder.
 */
#include "git/command_handler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "git_test_support.h"

namespace {

using tovren::git::CommandHandler;
using tovren::shell::Json;
using tovren::testing::IsolatedGit;
using tovren::testing::RecordingReply;

class Handler : public ::testing::Test {
 protected:
  Handler() {
    std::ofstream(repo_ + "/a.txt") << "a\n";
    std::ofstream(repo_ + "/b.txt") << "b\n";
  }

  // Sends one call and answers whether the handler took it.
  bool send(const std::string& name, const Json& args) { return handler_.handle(name, args, reply_, scope_); }

  // Waits until every call sent so far has been answered.
  std::vector<std::string> answers(std::size_t count) {
    // Pumps through pumpUntil until at least count answers are recorded, then returns all of them.
    tovren::testing::pumpUntil([&] { return reply_->answers.size() >= count; });
    return reply_->answers;
  }

  // Answers "(taken)" whenever handle does not throw, whether or not it took the name.
  std::string rejectionOf(const std::string& name, const Json& args) {
    try {
      send(name, args);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return "(taken)";
  }

  std::string staged() { return IsolatedGit::git(repo_, {"diff", "--cached", "--name-only"}); }

  IsolatedGit git_;
  // Members are initialised in declaration order, so git_ has to stay above repo_ and scope_,
  // which both use it.
  std::string repo_ = git_.repository("repo");
  tovren::shell::FsScope scope_ = tovren::testing::homeScope(git_.home());
  std::shared_ptr<RecordingReply> reply_ = std::make_shared<RecordingReply>();
  CommandHandler handler_;
};

TEST_F(Handler, KnowsOnlyItsOwnNamesExactly) {
  // Names must match exactly, with no case folding or trimming. An unknown name is not taken and
  // produces no answer.
  for (const char* name : {"Git_status", "GIT_STATUS", "git_status ", "git_log", "read_text_file", ""})
    EXPECT_FALSE(send(name, {{"repo", repo_}})) << name;
  EXPECT_TRUE(reply_->answers.empty());
}

TEST_F(Handler, ArgumentsAreReadBeforeAnythingRuns) {
  struct Case {
    const char* name;
    Json args;
    const char* rejection;
  };
  // Each bad argument set is refused synchronously with an exact message. Afterward nothing is
  // staged and a.txt is unchanged, which shows no work started.
  const std::vector<Case> cases = {
      {"git_stage", {{"repo", repo_}}, "invalid args for command git_stage: missing key path"},
      {"git_stage", {{"repo", repo_}, {"path", 5}}, "invalid args for command git_stage: key path must be a string"},
      {"git_stage", {{"path", "a.txt"}}, "invalid args for command git_stage: missing key repo"},
      {"git_commit", {{"repo", repo_}, {"message", nullptr}},
       "invalid args for command git_commit: key message must be a string"},
      {"write_file", {{"path", repo_ + "/a.txt"}, {"contents", Json::array()}},
       "invalid args for command write_file: key contents must be a string"},
      {"read_file", Json::object(), "invalid args for command read_file: missing key path"},
  };
  for (const Case& c : cases) EXPECT_EQ(rejectionOf(c.name, c.args), c.rejection) << c.name;
  EXPECT_EQ(staged(), "");
  EXPECT_EQ(tovren::testing::TempFolder::contentsOf(repo_ + "/a.txt"), "a\n");
}

TEST_F(Handler, AnswersInArrivalOrder) {
  const std::string file = git_.home() + "/notes.txt";
  // File and git calls are mixed, yet the answers come back in send order. The failing git call on
  // a missing folder is the only reject, and its message carries the operating system's error
  // text.
  ASSERT_TRUE(send("write_file", {{"path", file}, {"contents", "first"}}));
  ASSERT_TRUE(send("git_stage", {{"repo", repo_}, {"path", "a.txt"}}));
  ASSERT_TRUE(send("read_file", {{"path", file}}));
  ASSERT_TRUE(send("git_status", {{"repo", repo_}}));
  ASSERT_TRUE(send("write_file", {{"path", file}, {"contents", "second"}}));
  ASSERT_TRUE(send("read_file", {{"path", file}}));
  ASSERT_TRUE(send("git_status", {{"repo", repo_ + "/missing"}}));
  ASSERT_TRUE(send("git_diff_file", {{"repo", repo_}, {"path", "b.txt"}}));
  EXPECT_EQ(answers(8), (std::vector<std::string>{
                            "resolve null",
                            R"(resolve {"ok":true})",
                            R"(resolve "first")",
                            R"(resolve {"branch":"HEAD","ahead":0,"behind":0,"files":[)"
                            R"({"path":"a.txt","status":"A","staged":true,"added":1,"removed":0},)"
                            R"({"path":"b.txt","status":"?","staged":false,"added":0,"removed":0}]})",
                            "resolve null",
                            R"(resolve "second")",
                            "reject failed to run git: cannot enter the repository folder \"" + repo_ +
                                "/missing\": No such file or directory (os error 2)",
                            R"(resolve {"path":"b.txt","head":"","working":"b\n","unreadable":false})",
                        }));
}

TEST_F(Handler, ArgumentsWithNulNeverReachGit) {
  // Each string carries a NUL: 7 bytes for the path and 17 for the message, which a C string would
  // cut short at the NUL. The git calls resolve with ok:false, while write_file rejects. Only
  // b.txt ends up staged.
  const std::string cut("a.txt\0x", 7);
  ASSERT_TRUE(send("git_stage", {{"repo", repo_}, {"path", cut}}));
  ASSERT_TRUE(send("git_stage", {{"repo", repo_}, {"path", "b.txt"}}));
  ASSERT_TRUE(send("git_commit", {{"repo", repo_}, {"message", std::string("short\0 and hidden", 17)}}));
  ASSERT_TRUE(send("write_file", {{"path", git_.home() + "/x.txt" + std::string(1, '\0') + "y"}, {"contents", ""}}));
  const std::string refused = R"(resolve {"ok":false,"error":"failed to run git: an argument contains a NUL character"})";
  EXPECT_EQ(answers(4), (std::vector<std::string>{refused, R"(resolve {"ok":true})", refused,
                                                  "reject the path contains a NUL character"}));
  EXPECT_EQ(staged(), "b.txt\n");
}

}  // namespace
