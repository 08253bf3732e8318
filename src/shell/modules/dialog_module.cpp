/*
 * Serves the page's open, save, confirm and message calls with native GTK file choosers and
 * message dialogs or, in test builds, with answers scripted in a file. handle builds a Pick from
 * the arguments and either answers at once from a scripted answer or shows a dialog whose response
 * signal answers later. The reply travels with the dialog in a heap record that is freed when the
 * signal handler is disconnected. Picked paths pass through answerPick, which grants them to the
 * fs scope before the page sees them.
 */
#include "shell/app.h"
#include "shell/gobject_ptr.h"
#include "shell/modules/arguments.h"
#include "shell/modules/modules.h"
#include "shell/start_scripts.h"
#include "shell/window.h"

#include "shell/core/file_operations.h"

#ifdef TOVREN_TEST_HOOKS
#include "shell/core/dialog_answers.h"
#endif

#include <gtk/gtk.h>

#include <optional>
#include <vector>

namespace tovren::shell::modules {

namespace {

// handle keeps directory and multiple off for a save, so a save yields one path or none.
struct Pick {
  bool directory = false;
  bool multiple = false;
  bool save = false;
};

// Holds a reference to App, so the App must outlive any chooser still open.
struct PendingPick {
  App& app;
  ReplyPtr reply;
  Pick pick;
};

// confirm decides whether the answer is a boolean or null.
struct PendingMessage {
  ReplyPtr reply;
  bool confirm;
};

// The data lives as long as the handler; a dialog destroyed without an answer
// drops its reply, which then tells the page so.
template <typename Data>
void connectWithData(gpointer instance, const char* signal, GCallback callback, Data* data) {
  // The destroy notify runs when the handler is disconnected, which includes the instance being
  // destroyed or finalized, so the data is freed once whether or not a response came.
  g_signal_connect_data(
      instance, signal, callback, data, [](gpointer d, GClosure*) { delete static_cast<Data*>(d); }, GConnectFlags{});
}

// What the user picked joins the fs scope until the program ends, then goes to the page:
// null when nothing was picked, a list for a multiple pick, else the one path.
void answerPick(App& app, Reply& reply, const Pick& pick, const std::vector<std::string>& paths) {
  // The page would get replacement characters instead, a spelling that names no file.
  for (const std::string& path : paths)
    if (!isStrictUtf8(path)) return reply.reject("cannot use the picked path: its name is not valid UTF-8");
  // Grants come only after every path passed the UTF-8 check, so a rejected pick grants nothing.
  // They come before the answer, so the page can use the paths as soon as it has them.
  for (const std::string& path : paths) app.fsScope().allowPicked(path, pick.directory);
  // An empty list, from a cancelled chooser or from a scripted null or empty list, resolves to
  // null.
  if (paths.empty())
    reply.resolve(nullptr);
  else if (pick.multiple)
    reply.resolve(paths);
  else
    reply.resolve(paths.front());
}

// Any response other than accept, such as cancel or closing the chooser, yields no paths and so a
// null answer.
void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingPick*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item; item = item->next) paths.emplace_back(static_cast<char*>(item->data));
    // gtk_file_chooser_get_filenames hands over both the list and its strings, hence the full free
    // after copying them.
    g_slist_free_full(files, g_free);
  }
  // The answer must come before the unref. Dropping the last reference finalizes the dialog, which
  // disconnects the handler and deletes pending.
  answerPick(pending->app, *pending->reply, pending->pick, paths);
  g_object_unref(dialog);  // the reference taken when it was made
}

// Save is checked first, then the flags choose the title: directory with multiple gives "Open
// Folders".
const char* chooserTitle(const Pick& pick) {
  if (pick.save) return "Save File";
  if (pick.directory) return pick.multiple ? "Open Folders" : "Open Folder";
  return pick.multiple ? "Open Files" : "Open File";
}

// A folder opens the chooser there; a file path also proposes or selects its name.
void applyDefaultPath(GtkFileChooser* chooser, const std::string& path, bool save) {
  GCharPtr name(g_path_get_basename(path.c_str()));
  // A relative path only names a file. A save proposes it, for example "notes.txt" in the
  // chooser's own folder, while an open ignores it.
  if (!g_path_is_absolute(path.c_str())) {
    if (save) gtk_file_chooser_set_current_name(chooser, name.get());
    return;
  }
  // An existing folder just becomes the starting folder.
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // Otherwise the path is taken as a file: "/home/u/a.txt" opens in "/home/u". A save then
  // proposes "a.txt", and an open selects the file.
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  gtk_file_chooser_set_current_folder(chooser, folder.get());
  if (save)
    gtk_file_chooser_set_current_name(chooser, name.get());
  else
    gtk_file_chooser_set_filename(chooser, path.c_str());
}

void showChooser(App& app, GtkWindow* parent, const ReplyPtr& reply, const Pick& pick,
                 const std::optional<std::string>& defaultPath) {
  const GtkFileChooserAction action = pick.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : pick.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  // The new native dialog carries a reference owned here, which onChooserResponse releases.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(chooserTitle(pick), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, pick.multiple);
  // Overwrite confirmation is asked only when saving.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, pick.save);
  if (defaultPath) applyDefaultPath(chooser, *defaultPath, pick.save);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The pending record copies the reply pointer, keeping the reply alive until the response
  // arrives or the handler is disconnected.
  connectWithData(dialog, "response", G_CALLBACK(onChooserResponse), new PendingPick{app, reply, pick});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void onMessageResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingMessage*>(data);
  // Only OK confirms, so Cancel or closing the dialog resolves false. A plain message resolves
  // null whatever the response.
  if (pending->confirm)
    pending->reply->resolve(response == GTK_RESPONSE_OK);
  else
    pending->reply->resolve(nullptr);
  // Destroying the dialog disconnects the handler, which deletes pending, so nothing may touch it
  // after this line.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void showMessage(GtkWindow* parent, const ReplyPtr& reply, bool confirm, const std::string& message,
                 const std::string& title) {
  // The message goes through "%s", so any percent signs in it show as written. confirm gets OK and
  // Cancel buttons, a plain message only OK.
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                             confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  connectWithData(dialog, "response", G_CALLBACK(onMessageResponse), new PendingMessage{reply, confirm});
  gtk_widget_show(dialog);
}

// A scripted answer of an open or save dialog as the paths it picks.
std::vector<std::string> scriptedPaths(const Json& answer, const Pick& pick) {
  // null means a cancelled pick and a string means a single path. Anything else is read as a list:
  // ["/a","/b"] throws unless the pick is multiple, while ["/a"] passes and is answered as the
  // plain string "/a".
  if (answer.is_null()) return {};
  if (answer.is_string()) return {answer.get<std::string>()};
  if (!pick.multiple && answer.size() > 1) throw std::runtime_error("a scripted list of paths needs a multiple pick");
  return answer.get<std::vector<std::string>>();
}

// Native file choosers and message boxes. They never block: each answers its
// call from its own response signal.
class DialogModule final : public Module {
 public:
#ifdef TOVREN_TEST_HOOKS
  // Test builds take the answers from the file that TOVREN_TEST_DIALOG_ANSWERS names, and show no dialog.
  void setup(App&) override {
    // Without the variable no script is loaded, and every call shows a real dialog.
    const char* file = g_getenv("TOVREN_TEST_DIALOG_ANSWERS");
    if (!file) return;
    gchar* text = nullptr;
    GError* failure = nullptr;
    const bool read = g_file_get_contents(file, &text, nullptr, &failure);
    const GOwned<GError, g_error_free> error(failure);
    const GCharPtr owned(text);
    // A read or parse failure is kept and thrown on every later dialog call, so a broken script
    // fails the test instead of opening dialogs.
    if (!read) {
      scriptError_ = std::string("cannot read the dialog answers: ") + error->message;
      return;
    }
    try {
      answers_ = DialogAnswers::parse(owned.get());
    } catch (const std::exception& failure) {
      scriptError_ = failure.what();
    }
  }
#endif

  std::vector<std::string> commands() const override { return {"open", "save", "confirm", "message"}; }

  bool handle(std::string_view command, const Json& args, const ReplyPtr& reply, CallContext& context) override {
    App& app = context.app;
    Window* window = app.window(context.windowLabel);
    // An unknown window label gives a null parent, so the dialog is shown without a parent window
    // instead of failing.
    GtkWindow* parent = window ? window->gtkWindow() : nullptr;
    if (command == "open" || command == "save") {
      const bool save = command == "save";
      const Pick pick{.directory = !save && optionalBool(args, "directory"),
                      .multiple = !save && optionalBool(args, "multiple"),
                      .save = save};
      const std::optional<std::string> defaultPath = optionalString(args, "defaultPath");
      if (const std::optional<Json> answer = scripted(command))
        answerPick(app, *reply, pick, scriptedPaths(*answer, pick));
      else
        showChooser(app, parent, reply, pick, defaultPath);
      return true;
    }
    if (command == "confirm" || command == "message") {
      // The message is required even when a scripted answer will be used, so a call without it
      // fails in tests too.
      const std::string& message = requireString(args, "message");
      // Without a title, the configured product name is shown.
      const std::string title = optionalString(args, "title").value_or(app.context().config.identity.productName);
      // A scripted confirm or message answer reaches the page unchanged, with no check of its
      // type.
      if (const std::optional<Json> answer = scripted(command))
        reply->resolve(*answer);
      else
        showMessage(parent, reply, command == "confirm", message, title);
      return true;
    }
    // false tells the caller that this module does not handle the command.
    return false;
  }

 private:
#ifdef TOVREN_TEST_HOOKS
  // Asks the parsed answers for one under the command name; an empty result sends the call to a
  // real dialog.
  std::optional<Json> scripted(std::string_view kind) {
    if (scriptError_) throw std::runtime_error(*scriptError_);
    if (!answers_) return std::nullopt;
    return answers_->next(kind);
  }

  std::optional<DialogAnswers> answers_;
  std::optional<std::string> scriptError_;
#else
  // Outside test builds nothing is scripted, so every call goes to a real dialog.
  static std::optional<Json> scripted(std::string_view) { return std::nullopt; }
#endif
};

}  // namespace

std::unique_ptr<Module> dialog() { return std::make_unique<DialogModule>(); }
std::string dialogStartScript() { return scripts::dialog; }

}  // namespace tovren::shell::modules
