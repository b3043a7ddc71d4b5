/*
 * Checks the skin list's colours, contrast and index clamping against literal values. Row i of
 * kRows and of kWritten belongs to skins()[i], so a reordered or added skin needs both tables
 * changed: kRows holds finished colours, kWritten the grounds before the lift. Tests that write
 * skinIndex() run under SkinTest, whose TearDown puts the index back to 0. The others read the
 * shared list without changing it.
 */
#include "look/Legible.h"
#include "look/Palette.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;
using juce::Colour;

float ratio (Colour a, Colour b)
{
    return tarn::legible::contrast (tarn::legible::luminance (a), tarn::legible::luminance (b));
}

// The literal is split because a hex escape takes in every hex digit that follows, and the final A
// would be read as part of \x8d. The bytes c3 8d are one accented letter in UTF-8, hence the
// explicit CharPointer_UTF8.
const juce::String kMediodia { juce::CharPointer_UTF8 ("MEDIOD\xc3\x8d" "A") };

using SkinTest = test::SkinTest;

// A few colours per skin as written (these are untouched by the dark lift),
// with the strengths the lift leaves.
struct SkinRow
{
    // Null for the sixth skin, whose accented name is held in kMediodia.
    const char* name;
    const char* moodStart;
    // ARGB with alpha in the top byte: a leading 0xFF is opaque, and 0x00000000 is fully
    // transparent.
    juce::uint32 text, deck1, deck3, deck4, alarm, bright, waveLow, waveHigh;
    float fill, glow;
    bool light;
};

const SkinRow kRows[] = {
    { "NOCHE",   "the street party", 0xFFE4E1D8, 0xFF4FB39A, 0xFF8FB4CC, 0xFFD07A8C, 0xFFD2453C, 0xFFF1E7CF, 0x00000000, 0x00000000, 0.67f, 0.8f, false },
    { "LETRERO", "the neon sign",    0xFFF5F0FF, 0xFFFF3D9A, 0xFFB6FF3B, 0xFFFF8A1F, 0xFFFF2D55, 0xFFFF6CBD, 0xFF2F6DFF, 0xFFF6F4FF, 0.9f, 1.0f, false },
    { "CROMO",   "lowrider candy",   0xFFF3F1F7, 0xFFEE2440, 0xFFEABB2F, 0xFFA650F2, 0xFFFF3048, 0xFFE8E6F0, 0x00000000, 0x00000000, 0.87f, 1.0f, false },
    { "ESTROBO", "the warehouse",    0xFFFFFFFF, 0xFFC4E8FF, 0xFFF0F0F0, 0xFF8C5CFF, 0xFFFF1F1F, 0xFFFEFEFE, 0x00000000, 0xFFFFFFFF, 0.82f, 0.65f, false },
    { "NORDLYS", "the aurora",       0xFFE6F2F6, 0xFF3DFFA8, 0xFF7FD8FF, 0xFFFF62C9, 0xFFFF4F5E, 0xFFC4FBE7, 0xFF22D393, 0xFFDAFFF5, 0.87f, 1.0f, false },
    { nullptr,   "the day party",    0xFF15120F, 0xFF00826A, 0xFF1C5AA6, 0xFFB02658, 0xFFCC1F2C, 0xFF15120F, 0x00000000, 0xFF3B352C, 0.8f, 0.0f, true },
};

TEST (Skins, SixSkinsInOrderWithTheirColours)
{
    const auto& list = skins();
    // Ends the test on a wrong count; with a longer list the loop below would index past the end
    // of kRows.
    ASSERT_EQ (list.size(), 6u);

    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& p = list[i];
        const auto& row = kRows[i];
        const auto name = row.name != nullptr ? juce::String (row.name) : kMediodia;

        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (p.name)), name);
        EXPECT_TRUE (juce::String (juce::CharPointer_UTF8 (p.mood)).startsWith (row.moodStart));
        EXPECT_EQ (p.text.getARGB(), row.text);
        EXPECT_EQ (p.deck1.getARGB(), row.deck1);
        EXPECT_EQ (p.deck3.getARGB(), row.deck3);
        EXPECT_EQ (p.deck4.getARGB(), row.deck4);
        EXPECT_EQ (p.alarm.getARGB(), row.alarm);
        EXPECT_EQ (p.bright.getARGB(), row.bright);
        EXPECT_EQ (p.waveLow.getARGB(), row.waveLow);
        EXPECT_EQ (p.waveHigh.getARGB(), row.waveHigh);
        EXPECT_FLOAT_EQ (p.fill, row.fill);
        EXPECT_FLOAT_EQ (p.glow, row.glow);
        EXPECT_EQ (p.light, row.light);
    }
}

// Each ground moves a fraction of the way to the text colour. For the background's red, 0x0A
// toward 0xE4 by 0.055 is 10 + 0.055 * 218, just under 22, and the integer mix lands on 21, which
// is 0x15.
TEST (Skins, DarkSkinsAreLiftedTowardTheirText)
{
    const auto& noche = skins()[0];
    EXPECT_EQ (noche.background.getARGB(), 0xFF151719u);
    EXPECT_EQ (noche.panel.getARGB(), 0xFF222527u);
    EXPECT_EQ (noche.raised.getARGB(), 0xFF2E3235u);
    EXPECT_EQ (noche.edge.getARGB(), 0xFF535A5Du);
    EXPECT_EQ (noche.rule.getARGB(), 0xFF32393Du);
    EXPECT_EQ (noche.dim.getARGB(), 0xFF90989Cu);
    // hot, deck2 and the mid band stay as written
    EXPECT_EQ (noche.hot.getARGB(), 0xFFC4673Fu);
    EXPECT_EQ (noche.deck2.getARGB(), 0xFFE0A24Cu);
    EXPECT_EQ (noche.waveMid.getARGB(), 0x00000000u);

    // Every dark ground moved off its written value, toward the lighter text.
    const juce::uint32 writtenBackgrounds[] { 0xFF0A0C0E, 0xFF07060A, 0xFF0B0A0E, 0xFF000000, 0xFF050A11 };
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const Colour written (writtenBackgrounds[i]);
        EXPECT_NE (skins()[(size_t) i].background.getARGB(), written.getARGB());
        EXPECT_GT (skins()[(size_t) i].background.getPerceivedBrightness(), written.getPerceivedBrightness());
    }
}

// The grounds as each skin writes them, before the dark lift, and the colours
// the rows above leave out.
struct WrittenRow
{
    // The first six pass through the lift on dark skins; deck2, hot and waveMid do not and are
    // compared as they stand.
    juce::uint32 background, panel, raised, edge, rule, dim, deck2, hot, waveMid;
};

const WrittenRow kWritten[] = {
    { 0xFF0A0C0E, 0xFF101417, 0xFF161B1F, 0xFF263037, 0xFF1D252B, 0xFF6D7A83, 0xFFE0A24C, 0xFFC4673F, 0x00000000 },
    { 0xFF07060A, 0xFF0E0C14, 0xFF17132A, 0xFF2E2648, 0xFF1C1730, 0xFF857CA3, 0xFF2DE2E6, 0xFFFFB02E, 0xFFFFA233 },
    { 0xFF0B0A0E, 0xFF15131A, 0xFF1E1B25, 0xFF3D3848, 0xFF25212E, 0xFF9690A6, 0xFF17C7BB, 0xFFFF7A3A, 0x00000000 },
    { 0xFF000000, 0xFF070707, 0xFF101010, 0xFF2C2C2C, 0xFF181818, 0xFF808080, 0xFFFF2B2B, 0xFFFF8A3D, 0xFFBDBDBD },
    { 0xFF050A11, 0xFF09121C, 0xFF0F1B28, 0xFF1F3346, 0xFF142334, 0xFF7189A0, 0xFFB57FFF, 0xFFFFB15C, 0xFFA679FF },
    { 0xFFE9E3D6, 0xFFF6F2E9, 0xFFE2DACB, 0xFFB3A893, 0xFFD8CFBE, 0xFF5E574B, 0xFFC2510A, 0xFFC4441B, 0x00000000 },
};

TEST (Skins, EveryGroundIsItsWrittenValueLiftedTowardText)
{
    for (size_t i = 0; i < std::size (kWritten); ++i)
    {
        const auto& p = skins()[i];
        const auto& w = kWritten[i];
        SCOPED_TRACE (p.name);
        // Gets the expected value from JUCE's own mix, so its rounding is included and the
        // comparison can be exact. A light skin gives back the written value whatever the
        // fraction.
        auto lifted = [&] (juce::uint32 written, float fraction) {
            return p.light ? written : Colour (written).interpolatedWith (p.text, fraction).getARGB();
        };
        EXPECT_EQ (p.background.getARGB(), lifted (w.background, 0.055f));
        EXPECT_EQ (p.panel.getARGB(), lifted (w.panel, 0.085f));
        EXPECT_EQ (p.raised.getARGB(), lifted (w.raised, 0.12f));
        EXPECT_EQ (p.rule.getARGB(), lifted (w.rule, 0.11f));
        EXPECT_EQ (p.edge.getARGB(), lifted (w.edge, 0.24f));
        EXPECT_EQ (p.dim.getARGB(), lifted (w.dim, 0.30f));
        EXPECT_EQ (p.deck2.getARGB(), w.deck2);
        EXPECT_EQ (p.hot.getARGB(), w.hot);
        EXPECT_EQ (p.waveMid.getARGB(), w.waveMid);
    }
}

TEST (Skins, DayUntouchedByTheLift)
{
    const auto& day = skins()[5];
    EXPECT_EQ (day.background.getARGB(), 0xFFE9E3D6u);
    EXPECT_EQ (day.panel.getARGB(), 0xFFF6F2E9u);
    EXPECT_EQ (day.raised.getARGB(), 0xFFE2DACBu);
    EXPECT_EQ (day.edge.getARGB(), 0xFFB3A893u);
    EXPECT_EQ (day.rule.getARGB(), 0xFFD8CFBEu);
    EXPECT_EQ (day.dim.getARGB(), 0xFF5E574Bu);
    EXPECT_EQ (day.hot.getARGB(), 0xFFC4441Bu);
}

// Builds the list a second time and compares it with the shared one. The panel is a lifted colour
// on dark skins, so a lift applied on top of an earlier result would show up here as a lighter
// panel.
TEST (Skins, MakeSkinsIsRepeatable)
{
    const auto fresh = makeSkins();
    ASSERT_EQ (fresh.size(), skins().size());
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        EXPECT_EQ (fresh[i].panel.getARGB(), skins()[i].panel.getARGB());
        EXPECT_FLOAT_EQ (fresh[i].fill, skins()[i].fill);
    }
}

TEST (Skins, EveryPaletteKeepsItsTextReadable)
{
    for (const auto& p : skins())
    {
        SCOPED_TRACE (p.name);
        EXPECT_GE (ratio (p.text, p.panel), 7.0f);
        EXPECT_GE (ratio (p.text, p.background), 7.0f);
        EXPECT_GE (ratio (p.quiet(), p.panel), 3.0f);
        EXPECT_EQ (p.quiet().getAlpha(), 255);

        // dim already passes 5.0 on the panel in every skin, so the readable
        // secondary text is dim itself.
        EXPECT_GE (ratio (p.dim, p.panel), 5.0f);
        // reach() must hand back a colour unchanged when it already meets the ratio.
        EXPECT_EQ (tarn::legible::reach (p.dim, p.panel, 5.0f).getARGB(), p.dim.getARGB());
    }
    EXPECT_NEAR (ratio (skins()[0].dim, skins()[0].panel), 5.26f, 0.02f);
}

// quiet() is dim mixed 35 percent toward the panel, corrected only if that falls under 3.0 against
// the panel. In NOCHE red goes from 0x90 toward 0x22: 144 - 0.35 * 110 is 105.5, stored as 0x69.
TEST (Skins, QuietIsTheMixUnlessTheMixFallsShort)
{
    for (int i = 0; i < 5; ++i)
    {
        const auto& p = skins()[(size_t) i];
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.quiet().getARGB(), p.dim.interpolatedWith (p.panel, 0.35f).getARGB());
    }
    EXPECT_EQ (skins()[0].quiet().getARGB(), 0xFF697073u);
    EXPECT_NEAR (ratio (Colour (0xFF697073), skins()[0].panel), 3.06f, 0.01f);

    // The day skin's mix reaches only about 2.99, so the rule darkens it.
    const auto& day = skins()[5];
    const Colour mix (0xFF928C81);
    EXPECT_EQ (day.dim.interpolatedWith (day.panel, 0.35f).getARGB(), mix.getARGB());
    EXPECT_NEAR (ratio (mix, day.panel), 2.99f, 0.01f);
    EXPECT_EQ (day.quiet().getARGB(), tarn::legible::reach (mix, day.panel, 3.0f).getARGB());
    EXPECT_NE (day.quiet().getARGB(), mix.getARGB());
    // On a light panel contrast grows as the text darkens, so the correction has to lower the
    // luminance.
    EXPECT_LT (tarn::legible::luminance (day.quiet()), tarn::legible::luminance (mix));
}

TEST (Skins, QuietIgnoresTheAlphaOfDim)
{
    // A copy, so changing dim leaves the shared list alone.
    Palette p = skins()[0];
    const auto opaque = p.quiet();
    p.dim = p.dim.withAlpha ((juce::uint8) 0x33);
    EXPECT_EQ (p.quiet().getARGB(), opaque.getARGB());
}

// skinIndex() can be assigned directly, so out-of-range numbers can be stored; pal() brings them
// into 0 to 5 when it reads them.
TEST_F (SkinTest, PalClampsTheIndex)
{
    skinIndex() = -3;
    EXPECT_STREQ (pal().name, "NOCHE");
    skinIndex() = 99;
    EXPECT_EQ (&pal(), &skins()[5]);
    skinIndex() = 2;
    EXPECT_STREQ (pal().name, "CROMO");
    EXPECT_EQ (&pal(), &pal());   // a reference into the list, never a copy
}

// A name with no match gives -1, not a nearest or default skin. Case, accent and spaces all count,
// so a caller has to normalise the name first.
TEST (Skins, SkinNamedIsExact)
{
    struct Case { juce::String name; int index; };
    const Case cases[] = {
        { "NOCHE", 0 }, { "LETRERO", 1 }, { "CROMO", 2 }, { "ESTROBO", 3 }, { "NORDLYS", 4 },
        { kMediodia, 5 },
        { "MEDIODIA", -1 }, { "noche", -1 }, { "Noche", -1 }, { "", -1 }, { "NOCHE ", -1 }, { "VERDE", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (skinNamed (c.name), c.index) << c.name;

    // The snapshot tool and the settings upper-case a name before asking.
    EXPECT_EQ (skinNamed (juce::String ("nordlys").toUpperCase()), 4);
}

// Where skinNamed reports -1 for a miss, an index out of range here still yields a name: below 0
// the first, above 5 the last.
TEST (Skins, SkinNameClamps)
{
    EXPECT_EQ (skinName (-1), "NOCHE");
    EXPECT_EQ (skinName (3), "ESTROBO");
    EXPECT_EQ (skinName (6), kMediodia);
    EXPECT_EQ (skinName (5).length(), 8);   // the accent is one character
}

TEST_F (SkinTest, GenerationIsAPlainCounter)
{
    // TearDown does not reset this counter, so the check is relative to the value found, not to
    // zero.
    const int before = skinGeneration();
    ++skinGeneration();
    EXPECT_EQ (skinGeneration(), before + 1);
}

// Nine tags, 0 to 8: 12 falls back to 8 and -5 to 0. Tag 0 is fully transparent, so filling with
// it leaves no mark.
TEST (TagColours, NamesAndColoursClamp)
{
    const juce::uint32 colours[] { 0x00000000, 0xFFD2453C, 0xFFE0A24C, 0xFFE4D36A, 0xFF4FB39A,
                                   0xFF5FA8D8, 0xFF8F7AD8, 0xFFD07A8C, 0xFFE4E1D8 };
    const char* names[] { "NONE", "RED", "AMBER", "YELLOW", "GREEN", "BLUE", "VIOLET", "ROSE", "WHITE" };

    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (Palette::tagColour (i).getARGB(), colours[i]);
        EXPECT_EQ (Palette::tagColourName (i), names[i]);
    }
    EXPECT_EQ (Palette::tagColour (12).getARGB(), 0xFFE4E1D8u);
    EXPECT_EQ (Palette::tagColourName (12), "WHITE");
    EXPECT_EQ (Palette::tagColourName (-1), "NONE");
    EXPECT_EQ (Palette::tagColour (-5).getARGB(), 0u);
}

// Decks count from 0, so deckColour (0) is the palette's deck1. Out of range, the nearest deck is
// used: -1 gives deck1 and 7 gives deck4. A new skinIndex() shows at the next call, with no
// refresh step between.
TEST_F (SkinTest, DeckColourFollowsTheSkinAndClamps)
{
    skinIndex() = 1;
    EXPECT_EQ (deckColour (0).getARGB(), 0xFFFF3D9Au);
    EXPECT_EQ (deckColour (1).getARGB(), 0xFF2DE2E6u);
    EXPECT_EQ (deckColour (2).getARGB(), 0xFFB6FF3Bu);
    EXPECT_EQ (deckColour (3).getARGB(), 0xFFFF8A1Fu);
    EXPECT_EQ (deckColour (-1).getARGB(), 0xFFFF3D9Au);
    EXPECT_EQ (deckColour (7).getARGB(), 0xFFFF8A1Fu);

    skinIndex() = 5;
    EXPECT_EQ (deckColour (1).getARGB(), 0xFFC2510Au);
}
} // namespace
