#include <glib.h>

#include <cstdlib>

#include "shell/app.h"
#include "shell/core/hand_over_server.h"
#include "shell/core/instance_socket.h"
#include "shell/modules/deep_link_module.h"
#include "shell/modules/modules.h"

namespace tovren::shell::modules {

namespace {

// One running instance per user. A later launch hands its arguments to it and ends with
// status 0 before any window exists; the running instance passes them to the deep-link module
// and then to the second-launch callback.
class SingleInstanceModule final : public Module {
 public:
  explicit SingleInstanceModule(SecondInstanceCallback callback) : callback_(std::move(callback)) {}

  void setup(App& app) override {
    const char* runtimeDir = g_getenv("XDG_RUNTIME_DIR");
    const auto place =
        instancePlace(app.context().config.identity.identifier, runtimeDir ? runtimeDir : "", g_get_tmp_dir());
    // Without a safe place for the socket this process runs on its own.
    const auto* found = std::get_if<InstancePlace>(&place);
    if (!found) return;
    auto claim = claimInstance(*found, {app.options().workingDirectory, app.options().arguments});
    if (std::holds_alternative<HandedOver>(claim)) std::exit(0);
    if (auto* listening = std::get_if<Listening>(&claim))
      server_ = std::make_unique<HandOverServer>(std::move(listening->socket),
                                                 [this, &app](const HandOver& handOver) { received(app, handOver); });
  }

  // A launch from now on would hand its link to a program that is going away.
  void quitStarted(App&) override {
    if (server_) server_->stopTaking();
  }

  std::vector<std::string> commands() const override { return {}; }
  bool handle(std::string_view, const Json&, const ReplyPtr&, CallContext&) override { return false; }

 private:
  void received(App& app, const HandOver& handOver) {
    if (auto* deepLink = dynamic_cast<DeepLinkModule*>(app.module("deep-link")))
      deepLink->handleArguments(app, handOver.arguments);
    callback_(app, handOver.arguments, handOver.workingFolder);
  }

  SecondInstanceCallback callback_;
  std::unique_ptr<HandOverServer> server_;
};

}  // namespace

std::unique_ptr<Module> singleInstance(SecondInstanceCallback callback) {
  return std::make_unique<SingleInstanceModule>(std::move(callback));
}

}  // namespace tovren::shell::modules
