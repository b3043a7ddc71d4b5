#pragma once

namespace corandel::test
{

// A test binary is not a JUCE application, so nothing installs an X error
// handler and bare Xvfb kills the process on its first BadAtom. Call before
// the first desktop window; harmless without a display.
void quietXErrors();

// True when a display is there for desktop windows (tests skip otherwise).
bool haveDisplay();

} // namespace corandel::test
