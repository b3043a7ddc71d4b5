/*
 * Works out the mixer panel's rectangles from size, channel count and model alone, without
 * touching a component. mixerLayout reserves the bottom band, places the centre column, and passes
 * what is left to layStrip for each channel and to layCentre for the column. Both helpers slice
 * pieces off the edges of their own copy of a rectangle, so the order of the cuts decides where
 * things land.
 */
#include "ui/MixerLayout.h"

#include "engine/MixerParams.h"

#include <algorithm>

namespace corandel::ui
{
namespace
{
using Rect = juce::Rectangle<int>;

constexpr int kMargin = 8;
constexpr int kBand = 44;       // the crossfader band at the bottom
constexpr int kRow = 30;        // of which the crossfader row
constexpr int kPlate = 20;      // channel number plate

bool isRotary (int type) { return type == (int) MixerType::rotary; }

// The engine runs the valve for every stored model above rotary.
bool isTubo (int type) { return std::clamp (type, 0, 2) == (int) MixerType::tubo; }

void layStrip (MixerStripLayout& s, Rect strip, int channel, int count, int type)
{
    const int w = strip.getWidth();
    s.head = strip.removeFromTop (std::min (strip.getHeight(), kPlate));
    strip.removeFromTop (2);

    const int h2 = strip.getHeight();
    // Two fifths go to buttons, meter and fader, the rest to six knobs: 300 px give 120 px below
    // and 30 px per knob.
    auto lower = strip.removeFromBottom (std::min (h2, 2 * h2 / 5));
    auto knobs = strip;
    const int knobH = knobs.getHeight() / 6;
    const int inset = count == 4 ? 2 : 6;
    for (auto* knob : { &s.trim, &s.hi, &s.mid, &s.low, &s.filter, &s.fx })
        *knob = knobs.removeFromTop (knobH).reduced (inset, 1);

    auto buttons = lower.removeFromTop (20);
    s.cue = buttons.removeFromLeft (w / 2).reduced (2, 0);
    s.autoGain = buttons.reduced (2, 0);
    lower.removeFromTop (3);
    // ROTARY leaves side empty, and its room goes to the meter and the LEVEL knob.
    if (! isRotary (type))
    {
        s.side = lower.removeFromTop (18).reduced (std::max (w / 5, 2), 0);
        lower.removeFromTop (3);
    }

    // Both meters of a two-channel panel face the centre column.
    const int mw = std::min (w, 10);
    const bool meterLeft = count == 2 && channel == 1;
    s.meter = meterLeft ? lower.removeFromLeft (mw) : lower.removeFromRight (mw);
    if (isRotary (type))
    {
        // The knob is the largest square that fits beside the meter.
        const int side = std::min (lower.getWidth(), lower.getHeight());
        s.level = Rect (side, side).withCentre (lower.getCentre());
    }
    else
    {
        s.fader = lower.reduced (4, 0);
    }
}

void layCentre (MixerLayout& m, Rect column, int type)
{
    const int cw = column.getWidth();
    m.typeButton = column.removeFromTop (22).reduced (2, 1);
    column.removeFromTop (4);

    const int r = column.getHeight();
    // TUBO gets shorter meters to make room for the valve and the DRIVE knob.
    auto meters = column.removeFromBottom (std::min (r, isTubo (type) ? r / 5 : 2 * r / 5));
    m.limitArea = meters.removeFromBottom (std::min (meters.getHeight(), 14));
    const int meterW = std::min (8, cw);
    // With 8 px bars the pair spans 10 px either side of the column's middle, with a 4 px gap
    // between them.
    m.meterL = { column.getX() + cw / 2 - 10, meters.getY(), meterW, meters.getHeight() };
    m.meterR = { column.getX() + cw / 2 + 2, meters.getY(), meterW, meters.getHeight() };

    // Four rows of 21 px make the 84.
    auto picks = column.removeFromTop (std::min (column.getHeight(), 84));
    for (auto& b : m.fxButtons)
        b = picks.removeFromTop (21).reduced (2, 1);

    if (isTubo (type))
    {
        const int q0 = column.getHeight();
        auto valve = column.removeFromBottom (std::min (q0, 2 * q0 / 5));
        // Of the 24 px, 6 stay above the tube and 18 below it, where the painted label goes.
        m.tubeArea = { column.getX() + 4, valve.getY() + 6, std::max (cw - 8, 0),
                       std::max (valve.getHeight() - 24, 0) };
        const int s = column.getHeight() / 4;
        m.drive = column.removeFromTop (s).reduced (4, 2);
        m.master = column.removeFromTop (s).reduced (4, 2);
        m.cueMix = column.removeFromTop (s).reduced (4, 2);
    }
    else
    {
        const int s = column.getHeight() / 3;
        m.master = column.removeFromTop (s).reduced (4, 2);
        m.cueMix = column.removeFromTop (s).reduced (4, 2);
    }
    // phones takes whatever is left, including the pixels lost to the integer division.
    m.phones = column.reduced (4, 2);
}
} // namespace

MixerLayout mixerLayout (int width, int height, int count, int type)
{
    MixerLayout m;
    count = count == 4 ? 4 : 2;
    const int W = std::max (width - 2 * kMargin, 0);
    const int H = std::max (height - 2 * kMargin, 0);
    const Rect area (kMargin, kMargin, W, H);
    const int M = H - std::min (H, kBand);

    // The row is lower than the band, which leaves 14 px between the strips and the crossfader.
    auto row = area.withTrimmedTop (H - std::min (H, kRow));
    m.curve = row.removeFromLeft (58).reduced (0, 4);
    m.split = row.removeFromRight (50).reduced (0, 4);
    m.xfader = row.reduced (6, 0);

    // The column never takes more than the panel has.
    const int cw = std::min (std::max (W / (count == 4 ? 6 : 5), 70), W);
    // Two channels at a width of 616: W is 600, the column 120 wide from 248 to 368. The strips
    // are 236 wide each, from 8 to 244 and from 372 to 608, so 4 px stay free on both sides of the
    // column.
    const int cx = count == 4 ? kMargin + W - cw : kMargin + W / 2 - cw / 2;
    layCentre (m, { cx, kMargin, cw, M }, type);

    if (count == 2)
    {
        layStrip (m.strips[0], { kMargin, kMargin, std::max (cx - 12, 0), M }, 0, count, type);
        const int x1 = 12 + W / 2 + cw / 2;
        layStrip (m.strips[1], { x1, kMargin, std::max (kMargin + W - x1, 0), M }, 1, count, type);
    }
    else
    {
        auto zone = Rect (kMargin, kMargin, std::max (W - cw - 6, 0), M);
        const int sw = zone.getWidth() / 4;
        for (int c = 0; c < 3; ++c)
            layStrip (m.strips[(size_t) c], zone.removeFromLeft (sw), c, count, type);
        // The last strip takes the rest of the zone, with up to 3 px that the division by four
        // left over.
        layStrip (m.strips[3], zone, 3, count, type);
    }
    return m;
}
} // namespace corandel::ui
