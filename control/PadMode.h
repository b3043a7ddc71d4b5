#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace corandel
{

// What a deck's eight performance pads do.
enum class PadMode : int
{
    hotcue = 0,
    loop = 1,
    roll = 2,
    beatjump = 3,
    sampler = 4,
    fx = 5,
    keyshift = 6,
    stems = 7,
    none = 8
};

constexpr int kPadModeCount = 8; // the modes with a name; none is not one of them

// The pad mode a name stands for, ignoring case; PadMode::none (8) for any
// other text, the empty text too.
int padModeFromString (const juce::String& name);

// The same for a UTF-8 name, without allocating (dispatch and LED passes).
int padModeFromName (std::string_view name);

// The name of a pad mode 0..7 ("hotcue", "loop", ...); "hotcue" for any other
// number, which is what pads fall back to.
const char* padModeName (int mode);

// The same name as a String that lives for the whole run, so handing it on
// never allocates.
const juce::String& padModeText (int mode);

} // namespace corandel
