/*
 * Trims a web view's context menu in one pass: each item's stock action is checked against a fixed
 * list, and everything else is collected and removed after the walk. Separators survive only
 * singly between two kept items. In test builds the remaining menu is then appended to a log file,
 * one line per shown menu; in other builds that step does nothing.
 */
#include "shell/context_menu.h"

#include <algorithm>
#include <array>
#include <vector>

#ifdef TOVREN_TEST_HOOKS
#include <fstream>
#include <string>

#include "shell/gobject_ptr.h"
#endif

namespace tovren::shell {

namespace {

// Compared by value against each item's stock action; an item whose action is not listed here is
// dropped.
constexpr std::array kKept{
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
};

bool kept(WebKitContextMenuItem* item) {
  return std::find(kKept.begin(), kKept.end(), webkit_context_menu_item_get_stock_action(item)) != kKept.end();
}

#ifdef TOVREN_TEST_HOOKS
// Nothing under Xvfb can read a shown menu's items, so tests name a file in
// TOVREN_TEST_CONTEXT_MENU_LOG that gets one line per shown menu: its actions' nicks.
void recordShown(WebKitContextMenu* menu) {
  const char* file = g_getenv("TOVREN_TEST_CONTEXT_MENU_LOG");
  if (!file) return;
  const GOwned<GEnumClass, g_type_class_unref> actions(
      static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION)));
  std::string line;
  // Separators are skipped so the line holds only action nicks; an action the enum class does not
  // name is written as its number instead.
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(link->data);
    if (webkit_context_menu_item_is_separator(item)) continue;
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    const GEnumValue* value = g_enum_get_value(actions.get(), action);
    if (!line.empty()) line += ' ';
    line += value ? value->value_nick : std::to_string(action);
  }
  std::ofstream(file, std::ios::app) << line << '\n';
}
#else
void recordShown(WebKitContextMenu*) {}
#endif

}  // namespace

bool keepEditingItems(WebKitContextMenu* menu) {
  // Collected first: removing items while walking the menu's own list would cut it under us.
  std::vector<WebKitContextMenuItem*> dropped;
  // Trace for [Back, sep, Copy, sep, sep, Paste, sep]: Back and the first sep go because nothing
  // is kept yet. The sep after Copy waits as pending, and the next one is dropped because one
  // already waits. Paste clears the pending one so it stays, and the last sep is still pending
  // when the walk ends.
  bool afterItem = false;  // a separator is kept only between kept items
  WebKitContextMenuItem* pendingSeparator = nullptr;
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(link->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (!afterItem || pendingSeparator) {
        dropped.push_back(item);
      } else {
        pendingSeparator = item;
      }
    } else if (kept(item)) {
      afterItem = true;
      pendingSeparator = nullptr;
    } else {
      dropped.push_back(item);
    }
  }
  // A separator still pending here has no kept item after it, so it is removed too.
  if (pendingSeparator) dropped.push_back(pendingSeparator);
  for (WebKitContextMenuItem* item : dropped) webkit_context_menu_remove(menu, item);
  const bool shown = webkit_context_menu_get_n_items(menu) > 0;
  if (shown) recordShown(menu);
  return shown;
}

}  // namespace tovren::shell
