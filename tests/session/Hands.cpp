/*
 * Plays mouse and keyboard input into an X display through XTest. The gestures are built from
 * pointer moves, button events and key events, with pauses that sync with the server and leave the
 * program time to react. They use the connection without testing it, so ready() has to be true
 * before the first one.
 */
#include "session/Hands.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <thread>
#include <vector>

namespace corandel::session
{
Hands::Hands() : display (XOpenDisplay (nullptr)) {}

Hands::~Hands()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

void Hands::pause (int ms)
{
    // XSync returns once the server has processed the requests, so the sleep counts from then;
    // False keeps queued events.
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

void Hands::moveTo (int x, int y)
{
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    pause (30);
}

void Hands::button (int b, bool down)
{
    XTestFakeButtonEvent (display, (unsigned) b, down ? True : False, CurrentTime);
    pause (40);
}

void Hands::click (int x, int y, int b)
{
    moveTo (x, y);
    button (b, true);
    button (b, false);
    pause (60);
}

void Hands::doubleClick (int x, int y)
{
    moveTo (x, y);
    // No extra pause between the clicks: the presses come about 80 ms apart, close enough to count
    // as a double click.
    for (int i = 0; i < 2; ++i)
    {
        button (1, true);
        button (1, false);
    }
    pause (60);
}

void Hands::drag (int fromX, int fromY, int toX, int toY, int steps)
{
    moveTo (fromX, fromY);
    button (1, true);
    // Multiplying before dividing makes the last step land exactly on the target: from 10 to 20 in
    // 12 steps, step 1 gives 10 and step 12 gives 20.
    for (int i = 1; i <= steps; ++i)
        moveTo (fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
    pause (100);
    button (1, false);
    pause (100);
}

void Hands::type (const std::string& lowercase)
{
    // A letter or digit is its own keysym name; a blank has to be spelled out.
    for (const char c : lowercase)
        key (c == ' ' ? "space" : std::string (1, c));
}

void Hands::shiftClick (int x, int y)
{
    const KeyCode shift = XKeysymToKeycode (display, XK_Shift_L);
    moveTo (x, y);
    XTestFakeKeyEvent (display, shift, True, CurrentTime);
    pause (30);
    button (1, true);
    button (1, false);
    XTestFakeKeyEvent (display, shift, False, CurrentTime);
    pause (60);
}

void Hands::wheel (int x, int y, int notches)
{
    moveTo (x, y);
    // X reports the wheel as buttons, 4 for up and 5 for down; -3 gives three clicks of button 5,
    // and 0 only moves the pointer.
    const int b = notches > 0 ? 4 : 5;
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i)
    {
        button (b, true);
        button (b, false);
    }
}

void Hands::key (const std::string& keysym, const std::string& modifiers)
{
    std::vector<KeyCode> held;
    auto hold = [&] (const char* name) {
        if (modifiers.find (name) != std::string::npos)
        {
            const KeySym sym = std::string (name) == "shift" ? XK_Shift_L : std::string (name) == "ctrl" ? XK_Control_L : XK_Alt_L;
            held.push_back (XKeysymToKeycode (display, sym));
        }
    };
    // In the order a hand goes down for Shift+Alt+Left: Shift first, which
    // makes X read the Alt key as Meta.
    hold ("shift");
    hold ("ctrl");
    hold ("alt");
    for (auto k : held)
        XTestFakeKeyEvent (display, k, True, CurrentTime);
    const KeyCode code = XKeysymToKeycode (display, XStringToKeysym (keysym.c_str()));
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    pause (30);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    // Modifiers come up in reverse order, after the key, so the key's release still carries them.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent (display, *it, False, CurrentTime);
    pause (80);
}

} // namespace corandel::session
