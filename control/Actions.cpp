/*
 * Resolves action names to an Action with an argument, and decides which names a map may carry.
 * Both questions are answered on a byte view of the text: the pad and pad-mode prefixes are split
 * off first, and other names go through a binary search in a once-sorted copy of the action table.
 * The check for maps is stricter than resolving, which still returns the pad action, with argument
 * 0, for a bad pad number.
 */
#include "control/Actions.h"

#include "control/PadMode.h"

#include <algorithm>

namespace corandel
{
namespace
{

constexpr size_t kActionCount = std::size (kActions);

// kActions sorted by name for a binary search; an array, so building it
// allocates nothing even on the first call.
const std::array<ActionName, kActionCount>& sortedActions()
{
    static const auto sorted = [] {
        std::array<ActionName, kActionCount> a {};
        std::copy (std::begin (kActions), std::end (kActions), a.begin());
        std::sort (a.begin(), a.end(), [] (const ActionName& x, const ActionName& y) { return x.name < y.name; });
        return a;
    }();
    return sorted;
}

std::string_view viewOf (const juce::String& text)
{
    // The view borrows the string's own bytes, so it must not outlive the string or survive a
    // change to it.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

std::string_view afterLastDot (std::string_view name)
{
    const auto dot = name.rfind ('.');
    return dot == std::string_view::npos ? name : name.substr (dot + 1);
}

// The pad number: the leading digits after the last dot; 0 unless 1..8.
int padNumber (std::string_view name)
{
    int n = 0;
    for (char c : afterLastDot (name))
    {
        // Stopping once n passes kPads keeps a long run of digits from overflowing: "123456" stops
        // at 12 and then reads as 0.
        if (c < '0' || c > '9' || n > kPads)
            break;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kPads ? n : 0;
}

template <size_t N>
bool listed (const std::string_view (&names)[N], std::string_view name)
{
    return std::find (std::begin (names), std::end (names), name) != std::end (names);
}

bool allDigits (std::string_view text)
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; });
}

} // namespace

double nextTempoRange (double current)
{
    // The thresholds lie between the steps, so no exact floating-point match is needed: 0.08 is
    // not below 0.07 but is below 0.1, which gives 0.16.
    if (current < 0.07) return kTempoRanges[1];
    if (current < 0.1)  return kTempoRanges[2];
    if (current < 0.2)  return kTempoRanges[3];
    return kTempoRanges[0];
}

ResolvedAction resolveAction (const juce::String& text)
{
    const auto name = viewOf (text);

    if (name.starts_with (kPadAction))
        return { Action::deckPad, padNumber (name) };
    if (name.starts_with (kPadModeAction))
        return { Action::deckPadMode, padModeFromName (afterLastDot (name)) };

    const auto& sorted = sortedActions();
    const auto found = std::lower_bound (sorted.begin(), sorted.end(), name,
                                         [] (const ActionName& a, std::string_view n) { return a.name < n; });
    // The search yields the first name not less than the one sought, so a miss lands on a
    // neighbour or the end; only equality counts as found.
    if (found != sorted.end() && found->name == name)
        return { found->action, 0 };
    return {};
}

bool isKnownAction (const juce::String& text)
{
    const auto name = viewOf (text);

    if (name.starts_with (kPadAction))
    {
        // The whole remainder must be digits here. "deck.pad.3x" and "deck.pad.1.3" both resolve
        // to pad 3, yet neither is a known name.
        const auto number = name.substr (kPadAction.size());
        return allDigits (number) && padNumber (name) != 0;
    }
    if (name.starts_with (kPadModeAction))
    {
        const auto mode = name.substr (kPadModeAction.size());
        return padModeFromName (mode) != static_cast<int> (PadMode::none) || listed (kForeignPadModes, mode);
    }
    return resolveAction (text).action != Action::none || listed (kIgnoredActions, name);
}

} // namespace corandel
