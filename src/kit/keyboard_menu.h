#pragma once

class QAbstractItemView;

namespace kit {

// Shift+F10 and the Menu key open a view's own context menu (the one its
// customContextMenuRequested shows) at the current cell, as a right click
// there would. Qt by itself answers neither for a custom menu.
void openMenuFromKeyboard(QAbstractItemView* view);

} // namespace kit
