#include "control/PadMode.h"

namespace corandel
{
namespace
{

// Indexed by PadMode.
const char* const kModeNames[kPadModeCount] = {
    "hotcue", "loop", "roll", "beatjump", "sampler", "fx", "keyshift", "stems"
};

struct Alias
{
    const char* name;
    PadMode mode;
};

// Spellings that maps written for other programs use.
const Alias kAliases[] = {
    { "beat_jump", PadMode::beatjump },
    { "jump", PadMode::beatjump },
    { "hot_cue", PadMode::hotcue },
};

} // namespace

int padModeFromString (const juce::String& name)
{
    for (int i = 0; i < kPadModeCount; ++i)
        if (name.equalsIgnoreCase (kModeNames[i]))
            return i;

    for (const auto& alias : kAliases)
        if (name.equalsIgnoreCase (alias.name))
            return static_cast<int> (alias.mode);

    return static_cast<int> (PadMode::none);
}

const char* padModeName (int mode)
{
    return mode >= 0 && mode < kPadModeCount ? kModeNames[mode] : kModeNames[0];
}

} // namespace corandel
