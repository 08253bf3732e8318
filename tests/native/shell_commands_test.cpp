// The commands the page and our start scripts call, against the grants and the modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "config/access_grants.h"
#include "shell/core/command_router.h"
#include "shell/modules/modules.h"

namespace {

using namespace tovren::shell;

// Builds the command table the router takes, keyed by module name, from each real module's
// commands; single-instance is given an empty argument.
HandledCommands realModules() {
  HandledCommands handled;
  const auto add = [&](const char* name, std::unique_ptr<Module> module) { handled.emplace(name, module->commands()); };
  add("window", modules::window());
  add("event", modules::event());
  add("app", modules::app());
  add("single-instance", modules::singleInstance({}));
  add("dialog", modules::dialog());
  add("fs", modules::fs());
  add("opener", modules::opener());
  add("deep-link", modules::deepLink());
  return handled;
}

// Each key below must route to a ModuleCall for the "main" window; a key that is ungranted or
// unhandled yields another alternative.
TEST(ShellCommands, EveryCalledCommandIsGrantedAndHandled) {
  const tovren::config::AccessGrants grants;
  const CommandRouter router(grants, realModules());
  for (const char* key : {
           "plugin:event|listen",
           "plugin:window|close", "plugin:window|minimize", "plugin:window|toggle_maximize",
           "plugin:window|start_dragging", "plugin:window|internal_toggle_maximize",
           "plugin:deep-link|get_current",
           "plugin:dialog|confirm", "plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save",
           "plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:fs|read_dir", "plugin:fs|remove",
           "plugin:opener|open_url",
       }) {
    // The key is streamed into the failure message, so a failure names the exact command.
    EXPECT_TRUE(std::holds_alternative<ModuleCall>(router.route(key, "main", true))) << key;
  }
}

// The reverse direction: no module may handle a command the grants would refuse.
TEST(ShellCommands, EveryHandledCommandIsGranted) {
  const tovren::config::AccessGrants grants;
  const CommandRouter router(grants, realModules());
  const std::vector<std::string> handled = router.handledKeys();
  // Guards against the loop passing vacuously on an empty list.
  EXPECT_FALSE(handled.empty());
  // Checked with the same window and flag that route() is given above.
  for (const std::string& key : handled) EXPECT_TRUE(grants.allowsCommand(key, "main", true)) << key;
}

}  // namespace
