#pragma once

#include <webkit2/webkit2.h>

namespace tovren::shell {

// Trims the web view's own context menu to what edits or copies text: cut, copy, paste, select
// all and the spelling items. Everything that navigates, reloads, opens or downloads goes (the
// window shows one page for good), and so do the separators left with nothing between them.
// Answers whether anything is left to show.
bool keepEditingItems(WebKitContextMenu* menu);

}  // namespace tovren::shell
