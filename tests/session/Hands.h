#pragma once

#include <string>

struct _XDisplay;

namespace corandel::session
{
// What a DJ does with the mouse and the keyboard, as XTest events on the
// display the program runs on (DISPLAY). Every action is flushed and
// synced, so the X server has it before the call returns.
class Hands
{
public:
    Hands();
    ~Hands();
    bool ready() const { return display != nullptr; }

    void moveTo (int x, int y);
    void click (int x, int y, int button = 1);
    void doubleClick (int x, int y);
    // A click with Shift held.
    void shiftClick (int x, int y);
    void drag (int fromX, int fromY, int toX, int toY, int steps = 12);
    void wheel (int x, int y, int notches);
    // A key by its X keysym name ("Down", "Left", "z", "Escape", "Return"),
    // with modifiers held: any of "shift", "ctrl", "alt" joined by '+'.
    void key (const std::string& keysym, const std::string& modifiers = {});
    // Lowercase letters, digits and spaces, one key each.
    void type (const std::string& lowercase);

private:
    void button (int b, bool down);
    void pause (int ms);
    _XDisplay* display = nullptr;
};

} // namespace corandel::session
