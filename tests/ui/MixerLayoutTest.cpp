/*
 * Pins the rectangles that mixerLayout returns for a width, height, channel count and mixer type.
 * It is a plain function, so no window or component is needed. The first tests fix exact numbers
 * at the two window sizes; the last two run over small and impossible sizes, where only emptiness
 * and non-negative sizes matter.
 */
#include "engine/MixerParams.h"
#include "ui/MixerLayout.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable failures for rectangle comparisons.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
using corandel::ui::mixerLayout;
using R = juce::Rectangle<int>;

constexpr int kClassic = 0, kRotary = 1, kTubo = 2;

// The mixer's place in the 1440 x 920 window: 354 x 520 with two decks.
TEST (MixerLayout, TwoChannelsClassicAtTheWindowSize)
{
    // Across the width: a margin of 8, a strip of 130, the centre column of 78, a second strip of
    // 130 and a margin of 8 make 354.
    const auto m = mixerLayout (354, 520, 2, kClassic);
    EXPECT_EQ (m.curve, R (8, 486, 58, 22));
    EXPECT_EQ (m.split, R (296, 486, 50, 22));
    // The crossfader takes what the two buttons leave, with 6 pixels between: curve ends at 66 and
    // split starts at 296, so it runs from 72 to 290.
    EXPECT_EQ (m.xfader, R (72, 482, 218, 30));
    EXPECT_EQ (m.typeButton, R (144, 9, 66, 20));
    EXPECT_EQ (m.fxButtons[0], R (144, 35, 66, 19));
    EXPECT_EQ (m.fxButtons[3], R (144, 98, 66, 19));
    // The three knobs repeat every 59 pixels, 55 for the knob and 4 for the gap.
    EXPECT_EQ (m.master, R (146, 120, 62, 55));
    EXPECT_EQ (m.cueMix, R (146, 179, 62, 55));
    EXPECT_EQ (m.phones, R (146, 238, 62, 55));
    // The meters end at 295 + 159 = 454, exactly where the limit area begins.
    EXPECT_EQ (m.meterL, R (167, 295, 8, 159));
    EXPECT_EQ (m.meterR, R (179, 295, 8, 159));
    EXPECT_EQ (m.limitArea, R (142, 454, 70, 14));
    // A part that a mixer type lacks is returned as an empty rectangle, so a caller can test for
    // that.
    EXPECT_TRUE (m.tubeArea.isEmpty());
    EXPECT_TRUE (m.drive.isEmpty());

    const auto& s0 = m.strips[0];
    EXPECT_EQ (s0.head, R (8, 8, 130, 20));
    EXPECT_EQ (s0.trim, R (14, 31, 118, 41));
    EXPECT_EQ (s0.hi, R (14, 74, 118, 41));
    // Six knobs share the strip at steps of 43, so the last starts at 31 + 5 x 43 = 246.
    EXPECT_EQ (s0.fx, R (14, 246, 118, 41));
    EXPECT_EQ (s0.cue, R (10, 293, 61, 20));
    EXPECT_EQ (s0.autoGain, R (75, 293, 61, 20));
    EXPECT_EQ (s0.side, R (34, 316, 78, 18));
    EXPECT_EQ (s0.meter, R (128, 337, 10, 131));   // faces the centre column
    EXPECT_EQ (s0.fader, R (12, 337, 112, 131));
    EXPECT_TRUE (s0.level.isEmpty());

    const auto& s1 = m.strips[1];
    EXPECT_EQ (s1.head, R (216, 8, 130, 20));
    EXPECT_EQ (s1.meter, R (216, 337, 10, 131));   // on its left edge, facing the column
    EXPECT_EQ (s1.fader, R (230, 337, 112, 131));

    // The array has room for four strips whatever the count; those beyond it stay empty.
    EXPECT_TRUE (m.strips[2].head.isEmpty());
    EXPECT_TRUE (m.strips[3].fader.isEmpty());
}

TEST (MixerLayout, TwoChannelsRotaryHasLevelKnobsAndNoAssignRow)
{
    const auto m = mixerLayout (354, 520, 2, kRotary);
    const auto& s0 = m.strips[0];
    EXPECT_TRUE (s0.side.isEmpty());
    EXPECT_TRUE (s0.fader.isEmpty());
    // Without the assign row the meter starts at 316 instead of 337, and still ends at 468.
    EXPECT_EQ (s0.meter, R (128, 316, 10, 152));
    // A square as wide as the space beside the meter, 120, centred between 316 and 468 with 16
    // pixels above and below.
    EXPECT_EQ (s0.level, R (8, 332, 120, 120));
    EXPECT_EQ (m.strips[1].level, R (226, 332, 120, 120));
    // the centre column is CLASSIC's
    EXPECT_EQ (m.meterL, R (167, 295, 8, 159));
    EXPECT_EQ (m.phones, R (146, 238, 62, 55));
}

TEST (MixerLayout, TwoChannelsTuboMakesRoomForDriveAndTheValve)
{
    const auto m = mixerLayout (354, 520, 2, kTubo);
    // The column keeps its lower end at 454, and the meters give up height from the top: 72
    // instead of 159.
    EXPECT_EQ (m.meterL, R (167, 382, 8, 72));
    EXPECT_EQ (m.limitArea, R (142, 454, 70, 14));
    EXPECT_EQ (m.tubeArea, R (146, 283, 62, 81));
    // Four knobs now stand where three did, at steps of 39. The last is 38 high instead of 35 and
    // ends at 275, 8 above the valve.
    EXPECT_EQ (m.drive, R (146, 120, 62, 35));
    EXPECT_EQ (m.master, R (146, 159, 62, 35));
    EXPECT_EQ (m.cueMix, R (146, 198, 62, 35));
    EXPECT_EQ (m.phones, R (146, 237, 62, 38));
    EXPECT_EQ (m.strips[0].side, R (34, 316, 78, 18));
    EXPECT_EQ (m.strips[0].fader, R (12, 337, 112, 131));
}

// 472 x 481 with four decks.
TEST (MixerLayout, FourChannelsClassicAtTheWindowSize)
{
    const auto m = mixerLayout (472, 481, 4, kClassic);
    EXPECT_EQ (m.curve, R (8, 447, 58, 22));
    EXPECT_EQ (m.split, R (414, 447, 50, 22));
    EXPECT_EQ (m.xfader, R (72, 443, 336, 30));
    EXPECT_EQ (m.typeButton, R (390, 9, 72, 20));
    EXPECT_EQ (m.fxButtons[3], R (390, 98, 72, 19));
    EXPECT_EQ (m.master, R (392, 120, 68, 47));
    EXPECT_EQ (m.phones, R (392, 222, 68, 47));
    EXPECT_EQ (m.meterL, R (416, 271, 8, 144));
    EXPECT_EQ (m.meterR, R (428, 271, 8, 144));
    EXPECT_EQ (m.limitArea, R (388, 415, 76, 14));

    // The strips share 374 pixels. A quarter is 93.5, rounded down to 93, which leaves 374 - 3 x
    // 93 = 95 for the last.
    EXPECT_EQ (m.strips[0].head, R (8, 8, 93, 20));
    EXPECT_EQ (m.strips[1].head, R (101, 8, 93, 20));
    EXPECT_EQ (m.strips[2].head, R (194, 8, 93, 20));
    EXPECT_EQ (m.strips[3].head, R (287, 8, 95, 20));   // the last strip takes the rest

    const auto& s0 = m.strips[0];
    EXPECT_EQ (s0.trim, R (10, 31, 89, 38));
    EXPECT_EQ (s0.fx, R (10, 231, 89, 38));
    // Two buttons and a gap of 4 fill the 89 pixels. The odd pixel goes to the second, giving 42
    // and 43.
    EXPECT_EQ (s0.cue, R (10, 270, 42, 20));
    EXPECT_EQ (s0.autoGain, R (56, 270, 43, 20));
    EXPECT_EQ (s0.side, R (26, 293, 57, 18));
    EXPECT_EQ (s0.meter, R (91, 314, 10, 115));
    EXPECT_EQ (s0.fader, R (12, 314, 75, 115));

    const auto& s3 = m.strips[3];
    EXPECT_EQ (s3.cue, R (289, 270, 43, 20));
    EXPECT_EQ (s3.autoGain, R (336, 270, 44, 20));
    EXPECT_EQ (s3.meter, R (372, 314, 10, 115));   // every meter on the right with four
}

TEST (MixerLayout, FourChannelsRotaryAndTubo)
{
    const auto rotary = mixerLayout (472, 481, 4, kRotary);
    EXPECT_EQ (rotary.strips[0].meter, R (91, 293, 10, 136));
    // The width of 83 limits the square here, and it sits in the middle of the height from 293 to
    // 429, to within a pixel.
    EXPECT_EQ (rotary.strips[0].level, R (8, 320, 83, 83));
    EXPECT_TRUE (rotary.strips[0].side.isEmpty());

    const auto tubo = mixerLayout (472, 481, 4, kTubo);
    EXPECT_EQ (tubo.meterL, R (416, 350, 8, 65));
    EXPECT_EQ (tubo.tubeArea, R (392, 264, 68, 68));
    EXPECT_EQ (tubo.drive, R (392, 120, 68, 31));
    EXPECT_EQ (tubo.cueMix, R (392, 190, 68, 31));
    EXPECT_EQ (tubo.phones, R (392, 225, 68, 31));
    EXPECT_EQ (tubo.strips[0].fader, R (12, 314, 75, 115));
}

// Lists the fields by hand, including strips beyond the channel count. A rectangle added to the
// layout must be added here too, or the two tests below won't see it.
std::vector<R> everyRectangle (const corandel::ui::MixerLayout& m)
{
    std::vector<R> all { m.curve, m.split, m.xfader, m.typeButton, m.meterL, m.meterR, m.limitArea,
                         m.tubeArea, m.drive, m.master, m.cueMix, m.phones };
    all.insert (all.end(), m.fxButtons.begin(), m.fxButtons.end());
    for (const auto& s : m.strips)
        all.insert (all.end(), { s.head, s.trim, s.hi, s.mid, s.low, s.filter, s.fx, s.cue, s.autoGain,
                                 s.side, s.meter, s.fader, s.level });
    return all;
}

TEST (MixerLayout, BelowSixteenPixelsEverythingIsEmpty)
{
    // 16 x 900 belongs here as well: margins of 8 on both sides leave no width. JUCE also calls a
    // rectangle with a negative size empty, so negative results are caught only by the next test.
    const std::pair<int, int> sizes[] { { 0, 0 }, { 15, 520 }, { 16, 900 }, { 354, 15 }, { 1000, 0 }, { -5, -5 } };
    for (auto [w, h] : sizes)
        for (int count : { 2, 4 })
            for (int type : { kClassic, kRotary, kTubo })
                for (const auto& r : everyRectangle (mixerLayout (w, h, count, type)))
                    EXPECT_TRUE (r.isEmpty()) << w << " x " << h << " count " << count << " type " << type
                                              << ": " << r.toString();
}

TEST (MixerLayout, NoNegativeSizesOnSmallPanels)
{
    // The steps of 3 and 7 mix odd and even sizes, which brings out rounding. That makes 62 widths
    // x 27 heights x 6 variants, about 10,000 layouts, so ASSERT stops at the first bad one
    // instead of printing thousands.
    for (int w = 16; w <= 200; w += 3)
        for (int h = 16; h <= 200; h += 7)
            for (int count : { 2, 4 })
                for (int type : { kClassic, kRotary, kTubo })
                    for (const auto& r : everyRectangle (mixerLayout (w, h, count, type)))
                        ASSERT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h;
}

} // namespace
