#include "shell/core/pending_work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "shell/core/file_operations.h"
#include "temp_folder.h"

namespace {

using tovren::shell::PendingWork;
using tovren::testing::TempFolder;

TEST(PendingWork, QuittingWaitsForAWriteUnderWay) {
  TempFolder folder;
  const std::string path = folder.file("saved.txt", "old");
  PendingWork pending;
  std::promise<void> waiting;
  // The ticket is taken when the write is asked for, as the fs module does, and the write itself
  // starts only once the quit is under way.
  std::thread writer([ticket = pending.begin(), started = waiting.get_future(), &path]() mutable {
    started.wait();
    tovren::shell::writeFileAtomically(path, "new contents");
  });
  EXPECT_EQ(pending.running(), 1u);
  waiting.set_value();
  pending.waitUntilDone();
  EXPECT_EQ(TempFolder::contentsOf(path), "new contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.at("")), std::filesystem::directory_iterator()), 1);
  writer.join();
  EXPECT_EQ(pending.running(), 0u);
}

TEST(PendingWork, NothingPendingDoesNotWait) {
  PendingWork pending;
  { auto ticket = pending.begin(); }
  pending.waitUntilDone();
  EXPECT_EQ(pending.running(), 0u);
}

}  // namespace
