#pragma once

#include "config/app_context.h"
#include "shell/gobject_ptr.h"
#include "shell/module.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace tovren::shell {

class App;

// One frameless window with its web view. Destroys its widgets when it is destroyed.
class Window {
 public:
  Window(App& app, const config::WindowDefinition& definition, WebKitWebContext* webContext);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
  WebKitWebView* webView() const { return view_; }

  // The page shown now is of our own origin (app://localhost).
  bool showsOwnOrigin() const;
  bool isOpen() const { return !destroyed_; }

  void load();
  // Asks the page to close its window, after it has saved what it still holds; the window goes
  // when the page answers, when no page listens, or at the limit.
  void requestClose();
  // The page's own close: the window goes as soon as the call is answered.
  void close();
  void minimize();
  void toggleMaximize();
  bool isMaximized() const;
  // Starts moving the window with the pointer press that is under way.
  void startDragging();
  void focus();
  // Runs a script in the page; the result is dropped.
  void evaluate(const std::string& script);

 private:
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static void onViewClose(WebKitWebView*, gpointer self);
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean onCloseAnswerLate(gpointer self);
  // Destroys the window from the main loop, soon.
  void destroySoon();
  void destroy();
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  void addResizeEdges(GtkOverlay* overlay);

  App& app_;
  std::string label_;
  std::string url_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  // Hidden while the window fills the screen, where they would cover the page's edges.
  std::vector<GtkWidget*> resizeGrips_;
  // The pointer press going on in the page, for dragging; cleared on release.
  guint pressButton_ = 0;
  double pressX_ = 0, pressY_ = 0;
  guint32 pressTime_ = 0;
  bool destroyed_ = false;
  // Set while the window is to close: the page's limit, or the destruction that is due.
  guint closeLimit_ = 0;
};

}  // namespace tovren::shell
