/*
 * Opens URLs asynchronously with the desktop's default handler, once the opener grants from the
 * app's access configuration allow them and GLib judges them valid URIs. The reply is carried
 * through the launch on the heap and answered in onLaunched. Revealing an item in its folder is
 * always answered with a rejection.
 */
#include <gtk/gtk.h>

#include "shell/app.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/arguments.h"
#include "shell/modules/modules.h"
#include "shell/start_scripts.h"

namespace tovren::shell::modules {

namespace {

std::string refusal(const std::string& url, const config::AccessGrants& grants) {
  std::string patterns;
  for (const config::ScopeRule& rule : grants.openerScope()) patterns += (patterns.empty() ? "" : ", ") + rule.pattern;
  return "the opener may not open " + url + ": only URLs matching " + patterns + " are allowed";
}

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
  // Taking ownership first frees the heap copy of the reply whether the launch worked or not.
  std::unique_ptr<ReplyPtr> reply(static_cast<ReplyPtr*>(data));
  GError* failure = nullptr;
  // error is read only on failure, when GLib has filled it in.
  const bool launched = g_app_info_launch_default_for_uri_finish(result, &failure);
  const GOwned<GError, g_error_free> error(failure);
  if (launched)
    (*reply)->resolve(nullptr);
  else
    (*reply)->reject(std::string("cannot open the URL: ") + error->message);
}

// Hands URLs to the desktop's default handler, never to a command line.
class OpenerModule final : public Module {
 public:
  std::vector<std::string> commands() const override { return {"open_url", "reveal_item_in_dir"}; }

  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override {
    if (command == "reveal_item_in_dir") {
      reply->reject("reveal_item_in_dir is not supported");
      return true;
    }
    if (command != "open_url") return false;
    const std::string& url = requireString(args, "url");
    const config::AccessGrants& grants = context.app.context().grants;
    // Both checks share one refusal, so a granted but malformed URL gets the same message.
    if (!grants.openerAllows(url) || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
      reply->reject(refusal(url, grants));
      return true;
    }
    auto launch = GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(gdk_display_get_default()));
    // The heap copy keeps the reply alive until onLaunched runs.
    g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), nullptr, onLaunched,
                                            new ReplyPtr(reply));
    return true;
  }
};

}  // namespace

std::unique_ptr<Module> opener() { return std::make_unique<OpenerModule>(); }
std::string openerStartScript() { return scripts::opener; }

}  // namespace tovren::shell::modules
