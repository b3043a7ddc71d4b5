/*
 * Holds the action names, the argument each one resolves to and the pad and tempo tables to fixed
 * expectations. Names are checked from two sides: bindings read through Router must use known
 * actions, and each vocabulary entry must resolve back to itself. resolveAction says what a name
 * does, isKnownAction whether it is spelt right, and the tests keep the two answers apart.
 */
#include "control/Actions.h"
#include "control/PadMode.h"
#include "control/Router.h"

#include <gtest/gtest.h>

#include <set>

namespace corandel
{
namespace
{

// Built from pointer and length, since a string_view need not end in a null.
juce::String text (std::string_view name) { return juce::String (name.data(), name.size()); }

// Catches transcription typos in the maps: a misspelt action would be
// ignored without a word on stage.
TEST (Actions, EveryActionOfEveryBuiltInMapIsKnown)
{
    // A folder expected not to exist leaves just the built-in maps, so files on the test machine
    // can't change the count.
    const auto maps = Router::readMaps (juce::File ("/nonexistent/Mappings"));
    ASSERT_EQ (maps.size(), 23u);

    size_t checked = 0;
    for (const auto& map : maps)
    {
        for (const auto& b : map.bindings)
        {
            EXPECT_TRUE (isKnownAction (b.action)) << map.title() << ": \"" << b.action << "\" (" << b.label << ")";
            ++checked;
        }
    }
    // The sum is 2317. Without this floor the loop would pass on maps that parsed to nothing.
    EXPECT_GE (checked, 741u + 379u + 738u + 459u); // the four charted maps
}

TEST (Actions, TheVocabularyHasNoDuplicatesAndResolvesToItself)
{
    std::set<std::string_view> names;
    std::set<Action> actions;
    for (const auto& entry : kActions)
    {
        EXPECT_TRUE (names.insert (entry.name).second) << entry.name;
        EXPECT_TRUE (actions.insert (entry.action).second) << entry.name;
        EXPECT_EQ (resolveAction (text (entry.name)).action, entry.action) << entry.name;
        EXPECT_TRUE (isKnownAction (text (entry.name))) << entry.name;
    }
    // Ignored names are valid in a map yet do nothing: known, resolved to none, and absent from
    // kActions.
    for (const auto& name : kIgnoredActions)
    {
        EXPECT_EQ (names.count (name), 0u) << name;
        EXPECT_EQ (resolveAction (text (name)).action, Action::none) << name;
        EXPECT_TRUE (isKnownAction (text (name))) << name;
    }
    for (const char* name : { "ch.vu", "master.vu_l", "master.vu_r" })   // meters: sent, never dispatched
        EXPECT_EQ (names.count (name), 1u) << name;
}

TEST (Actions, PadAndPadModeFamilies)
{
    struct Case
    {
        const char* name;
        Action action;
        // For pads the number 1 to 8, or 0 when out of range. For pad modes an index, with 8
        // shared by modes we lack and misspelt ones, so just the known flag tells those two apart.
        int arg;
        bool known;
    };
    const Case cases[] = {
        { "deck.pad.1", Action::deckPad, 1, true },
        { "deck.pad.8", Action::deckPad, 8, true },
        { "deck.pad.9", Action::deckPad, 0, false },
        { "deck.pad.0", Action::deckPad, 0, false },
        { "deck.pad.12", Action::deckPad, 0, false },
        { "deck.pad.99999999999", Action::deckPad, 0, false },
        { "deck.pad.3b", Action::deckPad, 3, false },   // acts by its leading digits, but is a typo
        { "deck.pad.", Action::deckPad, 0, false },
        { "deck.pad_mode.hotcue", Action::deckPadMode, 0, true },
        { "deck.pad_mode.ROLL", Action::deckPadMode, 2, true },
        { "deck.pad_mode.beat_jump", Action::deckPadMode, 3, true },
        { "deck.pad_mode.stems", Action::deckPadMode, 7, true },
        { "deck.pad_mode.slicer", Action::deckPadMode, 8, true },    // a mode we lack, named in maps
        { "deck.pad_mode.pad_scratch", Action::deckPadMode, 8, true },
        { "deck.pad_mode.trans", Action::deckPadMode, 8, true },
        { "deck.pad_mode.hotceu", Action::deckPadMode, 8, false },
        { "deck.pad_mode.", Action::deckPadMode, 8, false },
        { "deck.play", Action::deckPlay, 0, true },
        { "Deck.Play", Action::none, 0, false },
        { "deck.plya", Action::none, 0, false },
        { "", Action::none, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto r = resolveAction (c.name);
        EXPECT_EQ (r.action, c.action) << c.name;
        EXPECT_EQ (r.arg, c.arg) << c.name;
        EXPECT_EQ (isKnownAction (c.name), c.known) << c.name;
    }
}

TEST (Actions, PadLengthsAndTempoRanges)
{
    EXPECT_EQ (kLoopBeats, (std::array<double, 8> { 0.25, 0.5, 1, 2, 4, 8, 16, 32 }));
    EXPECT_EQ (kRollBeats, (std::array<double, 8> { 0.03125, 0.0625, 0.125, 0.25, 0.5, 1, 2, 4 }));
    EXPECT_EQ (kJumpBeats, (std::array<double, 8> { -1, 1, -2, 2, -4, 4, -8, 8 }));
    EXPECT_EQ (kTempoRanges, (std::array<double, 4> { 0.06, 0.08, 0.16, 0.5 }));
    EXPECT_EQ (kDefaultTempoRange, 0.08);

    // Stepping from the default goes round the whole cycle.
    double r = kDefaultTempoRange;
    std::vector<double> seen;
    // Each result feeds the next step, so the fourth must land on the default again.
    for (int i = 0; i < 4; ++i)
        seen.push_back (r = nextTempoRange (r));
    EXPECT_EQ (seen, (std::vector<double> { 0.16, 0.5, 0.06, 0.08 }));
    // The three results fit rounding up to a listed range, then stepping: 0.2 counts as 0.5 and
    // wraps to 0.06, 0.02 counts as 0.06 and gives 0.08, 0.12 counts as 0.16 and gives 0.5.
    EXPECT_EQ (nextTempoRange (0.2), 0.06);
    EXPECT_EQ (nextTempoRange (0.02), 0.08);
    EXPECT_EQ (nextTempoRange (0.12), 0.5);
}

} // namespace
} // namespace corandel
