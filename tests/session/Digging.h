#pragma once

#include "session/Dj.h"

#include <vector>

namespace corandel::session
{
// The moves of a DJ digging in the DIG window: its rows, the tag menu of a
// row, the small dialogs the menu opens.
extern const char* const kDig;

// The DIG table's rows that show, top first; waits for at least `count`
// (for exactly `count` when `exactly`).
std::vector<Control> digRows (Dj&, size_t count = 1, bool exactly = false);
// A menu's item, once the menu takes clicks.
Control menuItem (Dj&, const std::string& text);
// Right-clicks the row and waits for its tag menu; returns the menu's
// header, the track's file name.
std::string openTagMenu (Dj&, const Control& row);
// Points at a submenu ("ENERGY") and waits for its item; returns it.
Control inSubmenu (Dj&, const std::string& submenu, const std::string& item);
// Types into the dialog a menu item or a drop opened and confirms it.
void answerDialog (Dj&, const std::string& lowercase);
// Closes the open menu with its submenus.
void closeMenus (Dj&);
// The energy item's text for a level ("3   ●●●··").
std::string energyItem (int level);

} // namespace corandel::session
