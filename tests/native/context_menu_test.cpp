// The web view's context menu, built from WebKit's own stock items as it offers them.
#include "shell/context_menu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using tovren::shell::keepEditingItems;

// Marks separators in the case tables. Both offered and left lists can use it because a separator
// item reads back as this stock action.
constexpr auto kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// A menu of the stock items, kSeparator standing for a separator; answers the actions left and
// whether the menu is still shown.
std::pair<std::vector<WebKitContextMenuAction>, bool> trimmed(const std::vector<WebKitContextMenuAction>& actions) {
  // A fresh menu per case, its items appended in the order listed.
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (const WebKitContextMenuAction action : actions)
    webkit_context_menu_append(menu, action == kSeparator ? webkit_context_menu_item_new_separator()
                                                          : webkit_context_menu_item_new_from_stock_action(action));
  // keepEditingItems trims the menu in place; its result says whether the menu should still be
  // shown.
  const bool shown = keepEditingItems(menu);
  std::vector<WebKitContextMenuAction> left;
  // Reads back the surviving items in order.
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next)
    left.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(link->data)));
  // The menu is released before returning; the returned vector holds only enum values taken from
  // it.
  g_object_unref(menu);
  return {left, shown};
}

struct MenuCase {
  const char* what;
  std::vector<WebKitContextMenuAction> offered;
  std::vector<WebKitContextMenuAction> left;
};

// Names the case in test listings.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.what; }

class ContextMenu : public ::testing::TestWithParam<MenuCase> {};

// shown must be true exactly when some item survives.
TEST_P(ContextMenu, KeepsOnlyWhatEditsOrCopiesText) {
  const auto [left, shown] = trimmed(GetParam().offered);
  EXPECT_EQ(left, GetParam().left);
  EXPECT_EQ(shown, !GetParam().left.empty());
}

// The cases show the rules. Navigation, link, image and inspect items go, and so do delete, emoji,
// paste-as-plain-text and input items. Cut, copy, paste, select-all and spelling items stay. A
// separator stays only between kept items, never first or last. For example, an image menu keeps
// only its final copy and loses the separator before it.
INSTANTIATE_TEST_SUITE_P(
    Menus, ContextMenu,
    ::testing::Values(
        MenuCase{"the page itself",
                 {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                  WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD},
                 {}},
        MenuCase{"a selection outside editable places",
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
                 {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
        MenuCase{"an editable place",
                 {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                  WEBKIT_CONTEXT_MENU_ACTION_DELETE, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_UNICODE, WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS},
                 {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                  kSeparator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
        MenuCase{"a misspelt word",
                 {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE},
                 {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, kSeparator,
                  WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE}},
        MenuCase{"a link",
                 {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                  kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT},
                 {}},
        MenuCase{
            "an image",
            {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
             WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_COPY},
            {WEBKIT_CONTEXT_MENU_ACTION_COPY}}));

}  // namespace
