#include "shell/context_menu.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tovren::shell {

namespace {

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

}  // namespace

bool keepEditingItems(WebKitContextMenu* menu) {
  // Collected first: removing items while walking the menu's own list would cut it under us.
  std::vector<WebKitContextMenuItem*> dropped;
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
  if (pendingSeparator) dropped.push_back(pendingSeparator);
  for (WebKitContextMenuItem* item : dropped) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace tovren::shell
