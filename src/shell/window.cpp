#include "shell/window.h"

#include "shell/app.h"
#include "shell/context_menu.h"
#include "shell/script_reply.h"

#include <array>
#include <cstring>
#include <utility>

namespace tovren::shell {

namespace {

constexpr int kResizeBorder = 5;     // px of invisible grip along each edge
constexpr int kResizeCorner = 16;    // px from a corner that resize diagonally
// Raised in the page when the window is to close; the page answers with its own close.
constexpr const char* kCloseRequestedEvent = "window://close-requested";
// How long a page may take to answer it.
constexpr guint kCloseAnswerLimitMs = 2000;

// Per-grip data for the grip's motion and press handlers; the alignments tell which strip the grip
// is, and gtkWindow is the window to resize.
struct EdgeGrip {
  Window* window;
  GtkWindow* gtkWindow;
  GtkAlign halign, valign;
};

// The strip kind comes from the alignments, and the pointer position inside it picks a corner or a
// side. For example, a left strip 600 px tall gives NORTH_WEST at y=10, SOUTH_WEST at y=590 (above
// 600-16=584) and WEST at y=300; a top strip 800 px wide gives NORTH_EAST at x=790.
GdkWindowEdge edgeAt(GtkWidget* grip, GtkAlign halign, GtkAlign valign, double x, double y) {
  const int w = gtk_widget_get_allocated_width(grip);
  const int h = gtk_widget_get_allocated_height(grip);
  const bool vertical = valign == GTK_ALIGN_FILL;  // a left or right strip
  if (vertical) {
    const bool left = halign == GTK_ALIGN_START;
    if (y < kResizeCorner) return left ? GDK_WINDOW_EDGE_NORTH_WEST : GDK_WINDOW_EDGE_NORTH_EAST;
    if (y > h - kResizeCorner) return left ? GDK_WINDOW_EDGE_SOUTH_WEST : GDK_WINDOW_EDGE_SOUTH_EAST;
    return left ? GDK_WINDOW_EDGE_WEST : GDK_WINDOW_EDGE_EAST;
  }
  const bool top = valign == GTK_ALIGN_START;
  if (x < kResizeCorner) return top ? GDK_WINDOW_EDGE_NORTH_WEST : GDK_WINDOW_EDGE_SOUTH_WEST;
  if (x > w - kResizeCorner) return top ? GDK_WINDOW_EDGE_NORTH_EAST : GDK_WINDOW_EDGE_SOUTH_EAST;
  return top ? GDK_WINDOW_EDGE_NORTH : GDK_WINDOW_EDGE_SOUTH;
}

// Only EAST, or any value not listed, reaches the default.
const char* cursorFor(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    default: return "e-resize";
  }
}

// When the window is maximized the cursor passed is null, which drops the grip's own cursor.
// Returning FALSE lets the motion go on to other handlers.
gboolean onGripMotion(GtkWidget* grip, GdkEventMotion* event, gpointer data) {
  auto* g = static_cast<EdgeGrip*>(data);
  GdkWindow* gdkWindow = gtk_widget_get_window(grip);
  if (!gdkWindow) return FALSE;
  const bool maximized = gtk_window_is_maximized(g->gtkWindow);
  const auto cursor = GObjectPtr<GdkCursor>::adopt(
      maximized ? nullptr
                : gdk_cursor_new_from_name(gdk_window_get_display(gdkWindow),
                                           cursorFor(edgeAt(grip, g->halign, g->valign, event->x, event->y))));
  gdk_window_set_cursor(gdkWindow, cursor.get());
  return FALSE;
}

// Only a single primary press starts a resize, and only while the window is not maximized.
// Returning TRUE keeps that press from reaching the view underneath.
gboolean onGripPress(GtkWidget* grip, GdkEventButton* event, gpointer data) {
  auto* g = static_cast<EdgeGrip*>(data);
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  if (gtk_window_is_maximized(g->gtkWindow)) return FALSE;
  gtk_window_begin_resize_drag(g->gtkWindow, edgeAt(grip, g->halign, g->valign, event->x, event->y), event->button,
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root), event->time);
  return TRUE;
}

// Our own origin, as the app scheme serves it.
bool isOwnOrigin(const char* uri) {
  if (!uri) return false;
  const GOwned<GUri, g_uri_unref> parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed) return false;
  const char* host = g_uri_get_host(parsed.get());
  return std::strcmp(g_uri_get_scheme(parsed.get()), "app") == 0 && host && std::strcmp(host, "localhost") == 0 &&
         g_uri_get_port(parsed.get()) == -1 && !g_uri_get_userinfo(parsed.get());
}

// The web view's menu, without what would navigate the window; nothing when nothing is left.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // keepEditingItems tells whether anything is left in the menu; returning TRUE suppresses the
  // menu.
  return keepEditingItems(menu) ? FALSE : TRUE;
}

// The answer of a call the shell makes for itself; nobody waits for it.
class IgnoredReply final : public Reply {
 public:
  void resolve(const Json&) override {}
  void reject(const std::string&) override {}
};

}  // namespace

Window::Window(App& app, const config::WindowDefinition& definition, WebKitWebContext* webContext)
    : app_(app), label_(definition.label), url_(definition.url) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), definition.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), definition.width, definition.height);
  GdkGeometry hints{};
  hints.min_width = definition.minWidth;
  hints.min_height = definition.minHeight;
  // Only the minimum size is given as a hint, so the window cannot be shrunk below minWidth by
  // minHeight.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(GTK_WINDOW(window_), definition.decorations);
  // Transparency needs the screen's RGBA visual. Without one the visual is left as it is, but the
  // window is still painted by the app.
  if (definition.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window_);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  const auto& icon = app.context().defaultWindowIcon;
  // The icon is read as 8-bit RGBA with alpha, 4 bytes per pixel, so the row stride is width*4;
  // for example, a 32x32 icon needs 4096 bytes.
  const GOwned<GBytes, g_bytes_unref> iconBytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  const auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      iconBytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf.get());

  contentManager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // Pages of any other origin get none of our scripts, and so no bridge.
  static const char* const kOwnPages[] = {"app://localhost/*", nullptr};
  // Each start script is injected into the top frame at document start, and only into pages whose
  // URL matches kOwnPages.
  for (const std::string& source : app.startScripts(label_)) {
    const GOwned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr));
    webkit_user_content_manager_add_script(contentManager_.get(), script.get());
  }
  // The detail "tovren" matches the handler name registered on the next line. That handler takes
  // replies, so onScriptMessage receives a WebKitScriptMessageReply for each call.
  g_signal_connect(contentManager_.get(), "script-message-with-reply-received::tovren",
                   G_CALLBACK(onScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(contentManager_.get(), "tovren", nullptr);

  // The web context and content manager are passed while the view is being built, through
  // g_object_new properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext, "user-content-manager",
                                       contentManager_.get(), "is-controlled-by-automation",
                                       app.options().automation ? TRUE : FALSE, nullptr));
  if (definition.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  // These handlers get this as their data, so they rely on the Window outliving the view. The view
  // is a child of window_ and is destroyed with it. onContextMenu needs no window, so it gets
  // nullptr.
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "close", G_CALLBACK(onViewClose), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);

  // The overlay stacks the resize grips above the view, so they receive the pointer before the
  // page does.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
  if (!definition.decorations) addResizeEdges(GTK_OVERLAY(overlay));
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  // delete-event is taken over so that a close from the window manager goes through requestClose
  // instead of destroying the window at once.
  g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
}

// A pending timeout or idle source is removed first, so it cannot call back into a freed Window.
// Disconnecting the handlers before gtk_widget_destroy keeps onDestroy from reporting windowClosed
// from inside the destructor.
Window::~Window() {
  if (closeLimit_ != 0) g_source_remove(closeLimit_);
  if (!destroyed_) {
    destroyed_ = true;
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

// The axis that fills takes the full length (-1), and the other axis is kResizeBorder px thick. A
// top strip, for instance, spans the width and is 5 px high.
void Window::addResizeEdges(GtkOverlay* overlay) {
  static constexpr std::array<std::pair<GtkAlign, GtkAlign>, 4> kEdges{{
      {GTK_ALIGN_FILL, GTK_ALIGN_START},  // top
      {GTK_ALIGN_FILL, GTK_ALIGN_END},    // bottom
      {GTK_ALIGN_START, GTK_ALIGN_FILL},  // left
      {GTK_ALIGN_END, GTK_ALIGN_FILL},    // right
  }};
  for (const auto& [halign, valign] : kEdges) {
    GtkWidget* grip = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(grip), FALSE);
    gtk_widget_set_halign(grip, halign);
    gtk_widget_set_valign(grip, valign);
    gtk_widget_set_size_request(grip, halign == GTK_ALIGN_FILL ? -1 : kResizeBorder,
                                valign == GTK_ALIGN_FILL ? -1 : kResizeBorder);
    gtk_widget_add_events(grip, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK);
    // One EdgeGrip serves both handlers. It is freed only by the destroy-notify of the motion
    // connection, which runs when that connection goes with the grip.
    auto* data = new EdgeGrip{this, GTK_WINDOW(window_), halign, valign};
    g_signal_connect_data(grip, "motion-notify-event", G_CALLBACK(onGripMotion), data,
                          [](gpointer d, GClosure*) { delete static_cast<EdgeGrip*>(d); }, GConnectFlags{});
    g_signal_connect(grip, "button-press-event", G_CALLBACK(onGripPress), data);
    gtk_overlay_add_overlay(overlay, grip);
    // Kept so onWindowState can hide and show the grips.
    resizeGrips_.push_back(grip);
  }
}

// A view that has no URI yet is not counted as our own origin.
bool Window::showsOwnOrigin() const { return isOwnOrigin(webkit_web_view_get_uri(view_)); }

void Window::load() {
  const std::string uri = "app://localhost/" + url_;
  webkit_web_view_load_uri(view_, uri.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// If emitTo reports that nobody received the event, the window goes on the next idle. Otherwise
// the page has kCloseAnswerLimitMs (2000 ms) before onCloseAnswerLate destroys it. The page's
// answer through close() replaces that timeout with an idle destruction.
void Window::requestClose() {
  // While a close is being asked, or is due, a further request starts nothing.
  if (destroyed_ || closeLimit_ != 0) return;
  app_.windowClosing(*this);
  if (!app_.emitTo(label_, kCloseRequestedEvent, Json())) return destroySoon();
  closeLimit_ = g_timeout_add(kCloseAnswerLimitMs, &Window::onCloseAnswerLate, this);
}

// Unlike requestClose, this runs even while a request is pending; destroySoon then drops the
// pending timeout.
void Window::close() {
  if (destroyed_) return;
  app_.windowClosing(*this);
  destroySoon();
}

// Not inside the WebKit signal or the page's call at hand: the view is still at work after it,
// and the call is answered once it returns.
void Window::destroySoon() {
  // closeLimit_ holds one source id at a time, so any pending timeout or idle is removed before
  // the new idle is stored.
  if (closeLimit_ != 0) g_source_remove(closeLimit_);
  closeLimit_ = g_idle_add(&Window::onCloseAnswerLate, this);
}

// Skipped once the widget is gone, because onDestroy has already set destroyed_.
void Window::destroy() {
  if (!destroyed_) gtk_widget_destroy(window_);
}

void Window::minimize() { gtk_window_iconify(GTK_WINDOW(window_)); }

bool Window::isMaximized() const { return gtk_window_is_maximized(GTK_WINDOW(window_)); }

void Window::toggleMaximize() {
  if (isMaximized())
    gtk_window_unmaximize(GTK_WINDOW(window_));
  else
    gtk_window_maximize(GTK_WINDOW(window_));
}

// This uses the press that onButtonPress last recorded on the view. After the button is released
// pressButton_ is 0, so a call that arrives late does nothing. It is also skipped under
// automation.
void Window::startDragging() {
  if (app_.options().automation || pressButton_ == 0) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<int>(pressButton_), static_cast<int>(pressX_),
                             static_cast<int>(pressY_), pressTime_);
}

void Window::focus() { gtk_window_present(GTK_WINDOW(window_)); }

// The script length is passed explicitly and no callback is given, so nothing waits for the
// result.
void Window::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Only the release of the recorded button clears it; releasing any other button leaves the drag
// state as it was.
gboolean Window::onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  if (event->button == window->pressButton_) window->pressButton_ = 0;
  return FALSE;
}

// The window stays on our own origin: a foreign page would get the bridge. Links the user
// clicks go to the default browser through the opener, which allows only its own schemes;
// every other foreign navigation and every new window is refused without a word.
gboolean Window::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self) {
  // Any other decision type, such as a response, keeps WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* window = static_cast<Window*>(self);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Navigation within our own origin goes ahead, but a new-window request is ignored even when it
  // targets our own origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnOrigin(uri.c_str())) return FALSE;
  webkit_policy_decision_ignore(decision);
  // A link the user clicked is sent to the opener module the same way a page's call would be. Its
  // IgnoredReply drops any result or refusal.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action))
    window->app_.callModule(*window, "opener", "open_url", Json{{"url", uri}}, std::make_shared<IgnoredReply>());
  return TRUE;
}

gboolean Window::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // The grips are hidden while the window is maximized or fullscreen, and shown again when it is
  // neither.
  const bool fillsScreen =
      (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  for (GtkWidget* grip : window->resizeGrips_) gtk_widget_set_visible(grip, !fillsScreen);
  return FALSE;
}

// Every press is recorded, of any button, with root coordinates, because
// gtk_window_begin_move_drag expects them.
gboolean Window::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<Window*>(self);
  window->pressButton_ = event->button;
  window->pressX_ = event->x_root;
  window->pressY_ = event->y_root;
  window->pressTime_ = event->time;
  return FALSE;  // the page still gets the press
}

gboolean Window::onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  auto* window = static_cast<Window*>(self);
  // The answer is shared, so dispatch can keep it for an answer given later. When its last owner
  // lets go without answering, ScriptReply's destructor sends an error to the page.
  auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
  // A message that is not a string gives nullopt, and parseBridgeText's result then decides
  // whether it is refused.
  const GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  auto message = parseBridgeText(text ? std::optional<std::string_view>(text.get()) : std::nullopt);
  if (const auto* refusal = std::get_if<std::string>(&message))
    answer->reject(*refusal);
  else
    window->app_.dispatch(*window, std::get<Json>(message), answer);
  // TRUE tells WebKit the message was handled and the reply will be used.
  return TRUE;
}

void Window::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // The callbacks of the previous page are gone with it.
  auto* window = static_cast<Window*>(self);
  // Cleared on commit, when the new page replaces the old one, so events are not sent to the
  // callbacks of a page that has gone.
  if (event == WEBKIT_LOAD_COMMITTED) window->app_.listeners().clear(window->label_);
}

// The page's window.close() arrives here and is treated like any other close request.
void Window::onViewClose(WebKitWebView*, gpointer self) { static_cast<Window*>(self)->requestClose(); }

// The window manager's close (and a logout's): the page saves first.
gboolean Window::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer self) {
  // TRUE stops GTK's default destruction; requestClose decides when the window goes.
  static_cast<Window*>(self)->requestClose();
  return TRUE;
}

void Window::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self) {
  // No page is left to answer anything.
  auto* window = static_cast<Window*>(self);
  window->app_.listeners().clear(window->label_);
  // A close being asked need not wait for the limit.
  if (window->closeLimit_ != 0) window->destroySoon();
}

// The limit has passed, or the window is to go now.
gboolean Window::onCloseAnswerLate(gpointer self) {
  // Both the timeout and the idle end here. The id is zeroed before destroying, and
  // G_SOURCE_REMOVE ends the source, so nothing later tries to remove a source that no longer
  // exists.
  auto* window = static_cast<Window*>(self);
  window->closeLimit_ = 0;
  window->destroy();
  return G_SOURCE_REMOVE;
}

void Window::onDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<Window*>(self);
  // A close still pending is cancelled. destroyed_ stops the destructor and destroy() from
  // destroying the widget a second time.
  if (window->closeLimit_ != 0) g_source_remove(std::exchange(window->closeLimit_, 0));
  window->destroyed_ = true;
  window->app_.windowClosed(*window);
}

}  // namespace tovren::shell
