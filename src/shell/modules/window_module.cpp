/*
 * Answers window commands from the page. It looks up the calling page's window and runs the
 * matching entry of a fixed table, which either acts on the window and answers null or answers a
 * property read from GTK.
 */
#include "shell/app.h"
#include "shell/modules/modules.h"
#include "shell/window.h"

#include <functional>
#include <map>

namespace tovren::shell::modules {

namespace {

// std::less<> lets find take the command's string_view without building a string.
// internal_toggle_maximize behaves exactly like toggle_maximize.
const std::map<std::string, std::function<Json(Window&)>, std::less<>> kCommands{
    {"close", [](Window& w) { w.close(); return Json(); }},
    {"minimize", [](Window& w) { w.minimize(); return Json(); }},
    {"toggle_maximize", [](Window& w) { w.toggleMaximize(); return Json(); }},
    {"internal_toggle_maximize", [](Window& w) { w.toggleMaximize(); return Json(); }},
    {"start_dragging", [](Window& w) { w.startDragging(); return Json(); }},
    {"is_maximized", [](Window& w) { return Json(w.isMaximized()); }},
    {"is_decorated", [](Window& w) { return Json(static_cast<bool>(gtk_window_get_decorated(w.gtkWindow()))); }},
    {"is_focused", [](Window& w) { return Json(static_cast<bool>(gtk_window_is_active(w.gtkWindow()))); }},
    {"is_resizable", [](Window& w) { return Json(static_cast<bool>(gtk_window_get_resizable(w.gtkWindow()))); }},
    {"is_visible", [](Window& w) { return Json(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w.gtkWindow())))); }},
    {"title", [](Window& w) { return Json(std::string(gtk_window_get_title(w.gtkWindow()))); }},
    {"scale_factor", [](Window& w) { return Json(gtk_widget_get_scale_factor(GTK_WIDGET(w.gtkWindow()))); }},
    {"inner_size",
     [](Window& w) {
       int width = 0, height = 0;
       gtk_window_get_size(w.gtkWindow(), &width, &height);
       // GTK reports the size in logical units, and multiplying by the scale factor gives device
       // pixels: 800 by 600 at scale 2 answers 1600 by 1200.
       const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtkWindow()));
       return Json{{"width", width * scale}, {"height", height * scale}};
     }},
};

class WindowModule final : public Module {
 public:
  std::vector<std::string> commands() const override {
    std::vector<std::string> names;
    // The names come out in the map's sorted order.
    for (const auto& entry : kCommands) names.push_back(entry.first);
    return names;
  }

  bool handle(std::string_view command, const Json&, const ReplyPtr& reply, CallContext& context) override {
    Window* window = context.app.window(context.windowLabel);
    // The window is looked up before the command, so a call from an unknown window is rejected
    // whatever the command name.
    if (!window) {
      reply->reject("window " + context.windowLabel + " not found");
      return true;
    }
    const auto found = kCommands.find(command);
    // false leaves a command outside the table to other modules.
    if (found == kCommands.end()) return false;
    reply->resolve(found->second(*window));
    return true;
  }
};

}  // namespace

std::unique_ptr<Module> window() { return std::make_unique<WindowModule>(); }

}  // namespace tovren::shell::modules
