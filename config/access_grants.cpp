/*
 * Builds the fixed allow-list of shell module commands and checks page calls and opener URLs
 * against it. The constructor expands kGrantedCommands into one CommandGrant per command, keyed
 * "plugin:<module>|<command>", tied to the window pattern "main" and flagged own-origin-only. It
 * also fixes the fs scope to "$HOME" and everything under it, and the opener scope to mailto, tel,
 * http and https patterns. allowsCommand and openerAllows search these lists linearly with
 * globMatch, so the order of entries does not matter and a duplicate changes nothing.
 */
#include "config/access_grants.h"

#include <algorithm>

#include "config/glob_match.h"

namespace tovren::config {

namespace {

// Pairs one module name with the names of its granted commands. The string_views point at string
// literals, so the table needs no construction at run time.
struct ModuleCommands {
  std::string_view module;
  std::vector<std::string_view> commands;
};

// Of the window module only reading commands and the title bar's own actions
// are granted: the page can close, minimize, maximize and drag its window, but
// never create, move, resize or hide one.
const ModuleCommands kGrantedCommands[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "close",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "start_dragging",
      "theme",
      "title",
      "toggle_maximize"}},
    {"deep-link", {"get_current"}},
    {"dialog", {"confirm", "message", "open", "save"}},
    {"fs",
     {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "real_path", "remove", "write_text_file"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
};

// Used as a glob pattern, but it holds no "*" or "?", so it matches only the label "main" exactly.
constexpr std::string_view kMainWindowPattern = "main";

// Printable ASCII without the blank: anything else is no URL a link could
// carry, and refusing it keeps odd bytes away from the system's URL handlers.
bool isPlainUrl(std::string_view url) {
  return std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

}  // namespace

// The fs scope allows "$HOME" itself and, through "**", everything below it. The placeholder is
// stored unexpanded.
AccessGrants::AccessGrants()
    : fsScope_{{"$HOME"}, {"$HOME/**"}},
      openerScope_{{"mailto:*"}, {"tel:*"}, {"http://*"}, {"https://*"}} {
  for (const ModuleCommands& module : kGrantedCommands) {
    for (std::string_view command : module.commands) {
      // For example, module "fs" with command "read_file" gives the key "plugin:fs|read_file". The
      // trailing true makes each grant in the table own-origin-only.
      commands_.push_back({"plugin:" + std::string(module.module) + "|" + std::string(command),
                           std::string(kMainWindowPattern), true});
    }
  }
}

bool AccessGrants::allowsCommand(std::string_view key, std::string_view windowLabel,
                                 bool ownOrigin) const {
  // A grant applies when its key is exactly equal, the origin condition holds and its pattern
  // matches the window label. Every grant built by the constructor is own-origin-only, so with
  // ownOrigin false this answers false for any key.
  return std::any_of(commands_.begin(), commands_.end(), [&](const CommandGrant& grant) {
    return grant.key == key && (ownOrigin || !grant.ownOriginOnly) &&
           globMatch(grant.windowPattern, windowLabel);
  });
}

bool AccessGrants::openerAllows(std::string_view url) const {
  return isPlainUrl(url) &&
         std::any_of(openerScope_.begin(), openerScope_.end(),
                     [&](const ScopeRule& rule) { return globMatch(rule.pattern, url); });
}

// For example, the key "plugin:fs|remove" gives "Command plugin:fs|remove not allowed by ACL".
std::string AccessGrants::notAllowedMessage(std::string_view key) {
  return "Command " + std::string(key) + " not allowed by ACL";
}

}  // namespace tovren::config
