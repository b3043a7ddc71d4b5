/*
 * Steps that work the DIG table and its menus in the running program through Dj. Positions come
 * from the layout the program reports, and pointer and key input is aimed from them. inSubmenu and
 * menuItem need a menu that is already open or opening, so openTagMenu comes before them.
 */
#include "session/Digging.h"

#include "session/Moves.h"

#include <algorithm>
#include <cstring>

namespace corandel::session
{
const char* const kDig = "DigWindow";

// With exactly set, a longer table is not accepted: for count 3, ten rows keep it waiting until
// the list shrinks or dj.patience runs out. Rows come back top to bottom.
std::vector<Control> digRows (Dj& dj, size_t count, bool exactly)
{
    auto rowsOf = [] (const Layout& l) {
        std::vector<Control> rows;
        // The rows themselves, not their cells.
        for (const auto& c : l.all (kTableRow))
            if (c.path.rfind (kDig, 0) == 0 && c.path.find ('/', c.path.find (kTableRow) + std::strlen (kTableRow)) == std::string::npos)
                rows.push_back (c);
        std::sort (rows.begin(), rows.end(), [] (const Control& a, const Control& b) { return a.y < b.y; });
        return rows;
    };
    auto enough = [&] (const Layout& l) {
        const auto n = rowsOf (l).size();
        return exactly ? n == count : n >= count;
    };
    if (auto layout = dj.program.waitForLayout (enough, dj.patience))
        return rowsOf (*layout);
    throw StepFailed ("the DIG table never showed " + std::string (exactly ? "exactly " : "") + std::to_string (count)
                      + " rows (last: " + std::to_string (rowsOf (dj.program.layout()).size()) + ")");
}

Control menuItem (Dj& dj, const std::string& text)
{
    const auto item = dj.find ("MenuWindow", text);
    // A menu takes no click in its first quarter second (a press that
    // opened it must not also choose): 20 ticks of 16 ms or more.
    dj.waitTicks (20);
    return item;
}

std::string openTagMenu (Dj& dj, const Control& row)
{
    dj.hands.click (row.centreX(), row.centreY(), 3);
    // The header is the menu's first item: the track's name.
    const auto colour = menuItem (dj, "COLOUR");
    std::string header;
    // There is no break, so the last text found above COLOUR wins, and the header stays empty if
    // there is none. Requiring a '/' skips the menu window itself.
    for (const auto& c : dj.program.layout().all ("MenuWindow"))
        if (! c.text.empty() && c.y < colour.y && c.path.find ('/') != std::string::npos)
            header = c.text;
    return header;
}

Control inSubmenu (Dj& dj, const std::string& submenu, const std::string& item)
{
    const auto parent = dj.find ("MenuWindow", submenu);
    // Two moves, so the pointer travels within the item even if it already rested at the centre:
    // with width 200 and centre 300 it goes to 250, then 300.
    dj.hands.moveTo (parent.centreX() - parent.w / 4, parent.centreY());
    dj.hands.moveTo (parent.centreX(), parent.centreY());
    return menuItem (dj, item);
}

void answerDialog (Dj& dj, const std::string& lowercase)
{
    const auto box = dj.find ("AlertWindow.0/TextEditor");
    dj.hands.click (box.centreX(), box.centreY());
    dj.hands.type (lowercase);
    dj.key ("Return");
    dj.expectGone ("AlertWindow");
}

void closeMenus (Dj& dj)
{
    // Esc closes a menu with all its submenus.
    dj.key ("Escape");
    dj.expectGone ("MenuWindow");
}

std::string energyItem (int level)
{
    // Level 3 gives the digit, three spaces, three filled circles and two small dots; above 5 all
    // five are filled.
    std::string text = std::to_string (level) + "   ";
    for (int n = 1; n <= 5; ++n)
        text += n <= level ? "\u25CF" : "\u00B7";
    return text;
}

} // namespace corandel::session
