// Start-up of the native host: assemble the shell, build the configuration on its own thread,
// then run the event loop for the rest of the process.
#include "assets/embedded_file_set.h"
#include "config/app_context.h"
#include "git/command_handler.h"
#include "lib/deep_link_hook.h"
#include "lib/second_launch.h"
#include "shell/app.h"
#include "shell/builder.h"
#include "shell/modules/modules.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

using namespace tovren;

// Stack size of the configuration thread; the failure report below names this same 8MiB.
constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
constexpr const char* kConfigThreadName = "tovren-context";

// Every fatal start-up error ends here: the report goes to standard error and the process exits
// with status 101.
[[noreturn]] void fail(const std::string& report) {
  std::fputs(report.c_str(), stderr);
  std::exit(101);
}

#ifdef TOVREN_TEST_HOOKS
// Tests provoke each fatal path through TOVREN_TEST_STARTUP_FAILURE.
bool testFailure(const char* which) {
  const char* wanted = std::getenv("TOVREN_TEST_STARTUP_FAILURE");
  return wanted && std::strcmp(wanted, which) == 0;
}
#else
// Without the test hooks built in, no failure is ever simulated.
bool testFailure(const char*) { return false; }
#endif

// Shared by the calling thread and the builder thread: files goes in and context comes out. A
// context still empty after the join means the build failed.
struct ConfigJob {
  std::optional<assets::EmbeddedFileSet> files;
  std::optional<config::AppContext> context;
};

// Thread body: consumes the file set and fills context. It lets no exception out and always
// returns null, so the caller learns of a failure only from the empty context.
void* buildContext(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  pthread_setname_np(pthread_self(), kConfigThreadName);
  try {
    if (testFailure("context")) throw std::runtime_error("test hook: context construction failed");
    if (testFailure("context-throw")) throw 42;
    job->context.emplace(config::build_app_context(std::move(*job->files)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "thread '%s' failed: %s\n", kConfigThreadName, error.what());
  } catch (...) {
    // Anything thrown must end here: escaping the thread would abort the process.
    std::fprintf(stderr, "thread '%s' failed: an unknown error was thrown\n", kConfigThreadName);
  }
  // The file set is released on this thread, whether the build succeeded or failed.
  job->files.reset();
  return nullptr;
}

// Runs build_app_context on a thread of its own with the larger stack and waits for it. A failure
// to create the thread or to build the context ends the process through fail.
config::AppContext buildContextOnThread(assets::EmbeddedFileSet files) {
  ConfigJob job;
  job.files.emplace(std::move(files));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // An impossible stack makes the thread creation fail for real.
  const std::size_t stack = testFailure("thread") ? (std::size_t{1} << 46) : kConfigThreadStack;
  pthread_attr_setstacksize(&attributes, stack);
  pthread_t thread;
  const int status = pthread_create(&thread, &attributes, buildContext, &job);
  pthread_attr_destroy(&attributes);
  if (status != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(status) + "\n");
  // The join blocks until the builder ends, so job, which lives on this stack, outlives every use
  // the thread makes of it.
  pthread_join(thread, nullptr);
  if (!job.context) fail("the generated application context failed during creation\n");
  return std::move(*job.context);
}

}  // namespace

// Modules, the start-up hook and the command handler are registered before the context exists,
// because the builder receives the context only at build time.
int main(int argc, char** argv) {
  auto builder = shell::Builder::defaults(argc, argv);
  builder.module("single-instance", {}, shell::modules::singleInstance(lib::on_second_instance))
      .module("dialog", shell::modules::dialogStartScript(), shell::modules::dialog())
      .module("fs", {}, shell::modules::fs())
      .module("opener", shell::modules::openerStartScript(), shell::modules::opener())
      .module("deep-link", {}, shell::modules::deepLink())
      .setupHook(lib::register_deep_link_schemes)
      .commandHandler(git::command_handler());

  // Blocks until the configuration thread has finished; on failure the process has already exited.
  config::AppContext context = buildContextOnThread(assets::generatedFileSet());

  std::unique_ptr<shell::App> app;
  try {
    auto built = builder.build(std::move(context));
    // build answers either an error text or the app. An error text and an exception both end the
    // process with the same prefix.
    if (const auto* error = std::get_if<std::string>(&built)) fail("error while running Tovren: " + *error + "\n");
    app = std::move(std::get<std::unique_ptr<shell::App>>(built));
  } catch (const std::exception& error) {
    fail(std::string("error while running Tovren: ") + error.what() + "\n");
  } catch (...) {
    fail("error while running Tovren: an unknown error was thrown\n");
  }
  // run never returns: it exits the process itself once the loop has ended, which is why main has
  // no return.
  app->run();
}
