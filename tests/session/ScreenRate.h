#pragma once

#include <string>

namespace corandel::session
{
// Bare Xvfb reports no refresh rate, and JUCE then drives each window's
// vertical blank at 100 Hz. This gives the X server's first screen a mode of
// its present size that reports `hz`, as a laptop's panel does, and the work
// area a window manager puts on the root window (JUCE reads the screens'
// rates only beside one), so that a program started afterwards runs its
// vertical blank at that rate. Both last while a client stays connected:
// the server resets itself when its last client goes. Returns an empty
// text, or what failed.
std::string actLikeADesktop (int hz);

} // namespace corandel::session
