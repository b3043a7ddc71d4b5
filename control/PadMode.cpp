/*
 * Turns pad mode names into numbers and numbers back into names. Parsing tries the main names
 * first and the aliases after them, both through one comparison that folds ASCII case, and ends in
 * PadMode::none when neither list matches. The way back has no failure value: a number out of
 * range gives the hotcue name.
 */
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

// The names are ASCII, so a byte outside it never matches.
bool sameIgnoringCase (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    return true;
}

} // namespace

int padModeFromString (const juce::String& name)
{
    // The view borrows the string's own bytes, which the caller keeps alive for the call. The
    // count leaves out the terminator, which would make every size differ.
    return padModeFromName ({ name.toRawUTF8(), name.getNumBytesAsUTF8() });
}

int padModeFromName (std::string_view name)
{
    for (int i = 0; i < kPadModeCount; ++i)
        if (sameIgnoringCase (name, kModeNames[i]))
            return i;

    for (const auto& alias : kAliases)
        if (sameIgnoringCase (name, alias.name))
            return static_cast<int> (alias.mode);

    return static_cast<int> (PadMode::none);
}

const char* padModeName (int mode)
{
    return mode >= 0 && mode < kPadModeCount ? kModeNames[mode] : kModeNames[0];
}

const juce::String& padModeText (int mode)
{
    // Built, and so allocated, on the first call; the Router constructor makes one early for that
    // reason.
    static const juce::String names[kPadModeCount] = {
        kModeNames[0], kModeNames[1], kModeNames[2], kModeNames[3],
        kModeNames[4], kModeNames[5], kModeNames[6], kModeNames[7],
    };
    return names[mode >= 0 && mode < kPadModeCount ? mode : 0];
}

} // namespace corandel
