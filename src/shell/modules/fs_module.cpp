#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "shell/app.h"
#include "shell/core/file_operations.h"
#include "shell/core/line_reader.h"
#include "shell/core/serial_worker.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/arguments.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

constexpr std::size_t kLinesPerBatch = 256;

// Disk work for one call. It may block, so it runs off the main thread; it throws to fail.
using Work = SerialWorker::Work;

struct Job {
  Work work;
  ReplyPtr reply;  // touched on the main thread only
  Json value;
  std::optional<std::string> error;
};

void runJob(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  try {
    job->value = job->work();
  } catch (const std::exception& failure) {
    job->error = failure.what();
  }
  job->work = nullptr;  // what it captured is dropped here, not on the main thread later
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread, where replies are answered.
void finishJob(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  const ReplyPtr reply = std::move(job->reply);
  if (job->error)
    reply->reject(*job->error);
  else
    reply->resolve(job->value);
}

// A read on GLib's worker threads, beside any other.
void answerInBackground(const ReplyPtr& reply, Work work) {
  auto task = GObjectPtr<GTask>::adopt(g_task_new(nullptr, nullptr, finishJob, nullptr));
  g_task_set_task_data(task.get(), new Job{std::move(work), reply, {}, {}},
                       [](gpointer job) { delete static_cast<Job*>(job); });
  g_task_run_in_thread(task.get(), runJob);
}

// The line readers the page has open, by the id it holds. A reader is dropped
// once it has been read to its end or has failed.
class LineReaders {
 public:
  Json open(const std::string& path) {
    auto reader = std::make_shared<LineReader>(path);
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    readers_.emplace(id, std::move(reader));
    return id;
  }

  // The next lines, or null at the end.
  Json next(std::uint64_t id) {
    std::shared_ptr<LineReader> reader = find(id);
    std::optional<std::vector<std::string>> lines;
    try {
      lines = reader->next(kLinesPerBatch);
    } catch (...) {
      drop(id);
      throw;
    }
    if (lines) return *lines;
    drop(id);
    return nullptr;
  }

 private:
  std::shared_ptr<LineReader> find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto found = readers_.find(id);
    if (found == readers_.end()) throw std::runtime_error("no open line reader with id " + std::to_string(id));
    return found->second;
  }

  void drop(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    readers_.erase(id);
  }

  std::mutex mutex_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<LineReader>> readers_;
};

Json entryRecord(const DirEntry& entry) {
  return {{"name", entry.name},
          {"isFile", entry.isFile},
          {"isDirectory", entry.isDirectory},
          {"isSymlink", entry.isSymlink}};
}

std::uint64_t requireReaderId(const Json& args) {
  const auto found = args.find("id");
  if (found == args.end() || !found->is_number_unsigned()) throw std::runtime_error("missing number argument id");
  return found->get<std::uint64_t>();
}

class FsModule final : public Module {
 public:
  std::vector<std::string> commands() const override {
    return {"read_text_file", "read_file",    "write_text_file",      "read_dir",
            "remove",         "exists",       "mkdir",                "read_text_file_lines",
            "read_text_file_lines_next", "real_path"};
  }

  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override {
    FsScope& scope = context.app.fsScope();
    if (std::optional<Work> change = changeFor(command, args, scope)) {
      changes_.submit(reply, std::move(*change), SerialWorker::AtQuit::mustFinish);
      return true;
    }
    std::optional<Work> read = readFor(command, args, scope);
    if (!read) return false;
    answerInBackground(reply, std::move(*read));
    return true;
  }

  // Closing the window must not cut a save short: that would lose it and leave its temporary
  // file behind. Reads are not waited for.
  void beforeExit() override { changes_.finish(); }

 private:
  // Arguments are read here, on the main thread, so a bad call fails before any work starts.

  // Changes of the disk, one at a time in the order asked for: two saves of one file must land
  // in that order.
  static std::optional<Work> changeFor(std::string_view command, const Json& args, FsScope& scope) {
    if (command == "write_text_file") {
      return onPath(scope, args, [contents = requireString(args, "contents")](const std::string& path) {
        testWriteDelay();
        writeFileAtomically(path, contents);
        return Json();
      });
    }
    if (command == "remove") {
      // The entry itself is judged and removed: a link goes, not what it leads to.
      return [&scope, path = requireString(args, "path")] {
        scope.withinEntry(path, [](const std::string& entry) { removePath(entry); });
        return Json();
      };
    }
    if (command == "mkdir") {
      return onPath(scope, args, [recursive = optionalBool(args, "recursive")](const std::string& path) {
        makeDirectory(path, recursive);
        return Json();
      });
    }
    return std::nullopt;
  }

  // Reads, side by side with each other and with the changes: one may block for good.
  std::optional<Work> readFor(std::string_view command, const Json& args, FsScope& scope) const {
    if (command == "read_text_file")
      return onPath(scope, args, [](const std::string& path) { return Json(readTextFile(path)); });
    if (command == "read_file")
      return onPath(scope, args, [](const std::string& path) { return Json(readFileBytes(path)); });
    if (command == "read_dir") {
      return onPath(scope, args, [](const std::string& path) {
        Json entries = Json::array();
        for (const DirEntry& entry : readDirectory(path)) entries.push_back(entryRecord(entry));
        return entries;
      });
    }
    if (command == "exists") return onPath(scope, args, [](const std::string& path) { return Json(pathExists(path)); });
    // Where the path leads with its links resolved, once that too is within the scope: two paths
    // of one file lead to one place.
    if (command == "real_path") return onPath(scope, args, [](const std::string& path) { return Json(path); });
    if (command == "read_text_file_lines")
      return onPath(scope, args, [readers = readers_](const std::string& path) { return readers->open(path); });
    if (command == "read_text_file_lines_next")
      return [readers = readers_, id = requireReaderId(args)] { return readers->next(id); };
    return std::nullopt;
  }

  // The scope is checked on the worker, right before the disk is touched, and the work is done
  // on the path the check resolved.
  static Work onPath(FsScope& scope, const Json& args, std::function<Json(const std::string&)> operation) {
    return [&scope, path = requireString(args, "path"), operation = std::move(operation)] {
      return scope.within(path, operation);
    };
  }

#ifdef TOVREN_TEST_HOOKS
  // Tests slow writes down to close the window while one is under way.
  static void testWriteDelay() {
    if (const char* ms = g_getenv("TOVREN_TEST_WRITE_DELAY_MS")) g_usleep(std::strtoul(ms, nullptr, 10) * 1000);
  }
#else
  static void testWriteDelay() {}
#endif

  std::shared_ptr<LineReaders> readers_ = std::make_shared<LineReaders>();
  SerialWorker changes_;
};

}  // namespace

std::unique_ptr<Module> fs() { return std::make_unique<FsModule>(); }

}  // namespace tovren::shell::modules
