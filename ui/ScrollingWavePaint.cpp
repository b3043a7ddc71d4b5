/*
 * Draws one deck's scrolling track back to front: ground and band body, loop shade, beat grid,
 * markers, needle, pill, badge and frame. paint reads the playhead once, turns zoom and rate into
 * seconds per pixel and hands both down, so grid and markers share one mapping: x = centre + (time
 * - playhead) / spp. The skin has to be settled first, because the cached ground and the body's
 * tiles are both kept for skinShown. The pill's rectangle stays in a member, empty when no pill
 * was drawn.
 */
#include "ui/ScrollingWave.h"

#include "look/Fonts.h"
#include "look/Palette.h"
#include "look/SignFont.h"
#include "ui/GridMoved.h"
#include "ui/WaveLook.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    void marker (juce::Graphics& g, double x, int w, int h, juce::Colour c, const juce::String& label)
    {
        // The label's box ends 23 pixels right of the line, so a marker just past the left edge
        // can still show the end of its label. Returning here also keeps far-off positions from
        // the int cast below.
        if (x < -20 || x > w + 20)
            return;
        const auto fx = (float) x;
        g.setColour (c);
        g.fillRect ((int) std::trunc (x), 0, 1, h);
        juce::Path flag;
        flag.addTriangle (fx, 0, fx + 7, 0, fx, 7);
        g.fillPath (flag);
        if (label.isNotEmpty())
        {
            g.setFont (look::font (6.0f));
            g.drawText (label, juce::Rectangle<float> (fx + 3, 7, 20, 12), juce::Justification::centredLeft, false);
        }
    }
} // namespace

const juce::Image& ScrollingWave::groundImage()
{
    const auto& p = look::pal();
    const int w = std::max (getWidth(), 1), h = std::max (getHeight(), 1);
    if (ground.getWidth() != w || ground.getHeight() != h || groundSkin != skinShown)
    {
        groundSkin = skinShown;
        ground = juce::Image (juce::Image::RGB, w, h, false);
        juce::Graphics gg (ground);
        const auto dc = look::deckColour (deck);
        // The gradient runs only from top to bottom, so each row has one colour; WaveBody::compose
        // relies on this when it repeats the ground across a tile.
        juce::ColourGradient gradient (p.background, 0, 0, p.background, 0, (float) h, false);
        gradient.addColour (0.5, p.panel.interpolatedWith (dc, p.light ? 0.0f : 0.05f));
        gg.setGradientFill (gradient);
        gg.fillAll();
        gg.setColour (dc.withAlpha ((juce::uint8) 0x1F));
        gg.fillRect (0, h / 2, w, 1);
    }
    return ground;
}

// Calls from paint do not count as ticks, so extra repaints cannot bring the change forward. Deck
// 2, for example, counts 1, 2, 3 and switches at 3, the first count above its number. A lane with
// no skin yet takes the current one at once, having no older picture to keep.
void ScrollingWave::followSkin (bool painting)
{
    const std::pair<int, int> current { look::skinIndex(), look::skinGeneration() };
    if (skinShown == current)
        skinWait = 0;
    else if (skinShown.second < 0 || (! painting && ++skinWait > deck))
    {
        skinShown = current;
        skinWait = 0;
    }
    body.skin = skinShown;
}

void ScrollingWave::paint (juce::Graphics& g)
{
    followSkin (true);
    const auto& p = look::pal();
    const auto& s = status();
    const int w = getWidth(), h = getHeight();
    const auto dc = look::deckColour (deck);
    pill = {};

    g.setOpacity (1.0f);
    if (track == nullptr || ! s.loaded.load())
    {
        g.drawImageAt (groundImage(), 0, 0);
        g.setColour (p.quiet());
        g.setFont (look::font (7.0f));
        g.drawText ("DECK " + juce::String (deck + 1) + "  -  drop a track here, or LOAD it from the library",
                    getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const double t = playheadOf (*engine, deck);
    const double r = rateFactor();
    // With zoom 6, rate 1 and a width of 600 this is 12 / 600 = 0.02 s per pixel.
    const double spp = 2.0 * zoom * r / std::max (w, 1);
    const double cx = w / 2.0;
    const auto xOf = [&] (double time) { return cx + (time - t) / spp; };

    // Rounded to a whole column so that cached tiles are copied without resampling. At t = 30 and
    // 0.02 s per pixel in 600 pixels it is 1500 - 300 = 1200, so column 0 shows 24 s. Near the
    // track's start it is negative.
    const auto shift = (std::int64_t) std::floor (t / spp - cx + 0.5);
    const auto dim = (p.light ? p.panel : p.background).withAlpha ((juce::uint8) 0x80);
    body.drawOver (g, groundImage(), dim, (float) cx, *track, norms, shift, spp, w, h, deck);

    // The loop's shade lies under the body: inside it the layers are drawn
    // one over the other as the composed tiles have them.
    const double loopIn = s.loopIn.load(), loopOut = s.loopOut.load();
    const auto loop = juce::Rectangle<double> (xOf (loopIn), 0, xOf (loopOut) - xOf (loopIn), h).toFloat();
    const auto loopArea = loop.getIntersection (getLocalBounds().toFloat()).getSmallestIntegerContainer();
    if (loopIn >= 0 && loopOut > loopIn && g.clipRegionIntersects (loopArea))
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The tiles drawn above are opaque and cannot take a shade beneath them, so the body is
        // laid again here; the clip confines that to the loop.
        g.reduceClipRegion (loopArea);
        g.setOpacity (1.0f);
        g.drawImageAt (ground, 0, 0);
        g.setColour (dc.withAlpha ((juce::uint8) (s.loopActive.load() ? 0x29 : 0x0F)));
        g.fillRect (loop);
        g.setOpacity (1.0f);   // images take the current colour's alpha
        body.draw (g, *track, norms, shift, spp, w, h, deck);
        // The redraw covered the dimming of the played side, so it is put back up to the needle.
        g.setColour (dim);
        g.fillRect (juce::Rectangle<float> (0, 0, (float) cx, (float) h));
    }

    paintGrid (g, t, spp, r);
    paintMarkers (g, t, spp);
    paintNeedle (g);
    paintPill (g);
    if (strip)
        paintBadge (g);

    g.setColour (p.rule);
    g.drawRect (getLocalBounds(), 1);
}

int ScrollingWave::gridLines (double from, double to, double first, double beat, int most, std::int64_t& firstLine)
{
    constexpr double kExact = 9007199254740992.0;   // 2^53: beyond, k + 1 == k
    const double k0 = std::ceil ((from - first) / beat), k1 = std::floor ((to - first) / beat);
    // Negated so that NaN fails too: a beat of 0 gives infinities or NaN and ends here, before the
    // integer casts. From 10 to 12 s with first 0.1 and beat 0.5, k0 is 20 and k1 is 23: four
    // lines, at 10.1 to 11.6 s.
    if (! (std::abs (k0) < kExact && std::abs (k1) < kExact && k0 <= k1 && k1 - k0 < most))
        return 0;
    firstLine = (std::int64_t) k0;
    return int (k1 - k0) + 1;
}

void ScrollingWave::paintGrid (juce::Graphics& g, double t, double spp, double r)
{
    const auto& s = status();
    const double gridBpm = s.gridBpm.load();
    if (! (gridBpm > 1))
        return;

    const auto& p = look::pal();
    const int w = getWidth(), h = getHeight();
    const double b = 60.0 / gridBpm, first = s.firstBeat.load(), cx = w / 2.0;
    // At 120 BPM beats are 0.5 s apart: 25 pixels at 0.02 s per pixel, so they show, but 6.25 at
    // 0.08, where only bars remain.
    const bool beats = b / spp > 14.0;
    const auto bar = p.text.withAlpha ((juce::uint8) 0x8C), beat = p.text.withAlpha ((juce::uint8) 0x33);
    const auto barTick = look::deckColour (deck).brighter (0.4f), beatTick = p.text.withAlpha ((juce::uint8) 0x80);
    const auto numbers = look::mono (5.0f);

    // Bars alone need four beats each: at most one bar a column is drawn.
    std::int64_t from = 0;
    const int lines = gridLines (t - zoom * r, t + zoom * r, first, b, 4 * (w + 1), from);
    for (auto n = from; n < from + lines; ++n)
    {
        const auto k = (double) n;
        // Beats ahead of the first one have negative numbers, and the mask still finds every
        // fourth: -4 starts a bar as 0 and 4 do.
        const bool isBar = (n & 3) == 0;
        if (! isBar && ! beats)
            continue;
        const auto x = (float) (cx + (first + k * b - t) / spp);
        const float length = isBar ? 6.0f : 3.5f;

        g.setColour (isBar ? bar : beat);
        g.fillRect (isBar ? juce::Rectangle<float> (x - 0.75f, 0, 1.5f, (float) h)
                          : juce::Rectangle<float> (x - 0.5f, 0, 1.0f, (float) h));
        g.setColour (isBar ? barTick : beatTick);
        g.fillRect (juce::Rectangle<float> (x - 1, 0, 2, length));
        g.fillRect (juce::Rectangle<float> (x - 1, (float) h - length, 2, length));

        // Bars before the first beat stay unnumbered; beat 0 is bar 1 and beat 8 is bar 3.
        if (isBar && n >= 0 && h > 40)
        {
            g.setColour (p.text.withAlpha ((juce::uint8) 0x99));
            g.setFont (numbers);
            g.drawText (juce::String (n / 4 + 1), juce::Rectangle<float> (x + 3, (float) h - 13, 30, 11),
                        juce::Justification::centredLeft, false);
        }
    }
}

void ScrollingWave::paintMarkers (juce::Graphics& g, double t, double spp)
{
    const auto& s = status();
    const auto& p = look::pal();
    const int w = getWidth(), h = getHeight();
    const double cx = w / 2.0;
    const auto at = [&] (double time, juce::Colour c, const juce::String& label)
    {
        // A negative time draws no marker, while 0 is a valid place, the very start of the track.
        if (time >= 0)
            marker (g, cx + (time - t) / spp, w, h, c, label);
    };

    at (s.cue.load(), p.hot, {});
    const auto hotColour = look::deckColour (deck).brighter (0.3f);
    for (int i = 0; i < 8; ++i)
        at (s.hot[i].load(), hotColour, juce::String (i + 1));
    at (s.rollReturn.load(), p.text.withAlpha ((juce::uint8) 0x80), "slip");
}

void ScrollingWave::paintNeedle (juce::Graphics& g)
{
    const auto& p = look::pal();
    const auto dc = look::deckColour (deck);
    const float cx = (float) getWidth() / 2.0f, h = (float) getHeight();
    // The translucent strips overlap, so the glow grows stronger towards the needle; light skins
    // go without it.
    if (! p.light)
    {
        g.setColour (dc.withAlpha ((juce::uint8) 0x1A));
        g.fillRect (juce::Rectangle<float> (cx - 6, 0, 12, h));
        g.setColour (dc.withAlpha ((juce::uint8) 0x47));
        g.fillRect (juce::Rectangle<float> (cx - 2.5f, 0, 5, h));
        g.setColour (juce::Colours::white);
    }
    else
        g.setColour (p.text);
    g.fillRect (juce::Rectangle<float> (cx - 1, 0, 2, h));

    g.setColour (dc.brighter (0.3f));
    juce::Path heads;
    heads.addTriangle (cx - 6, 0, cx + 6, 0, cx, 7);
    heads.addTriangle (cx - 6, h, cx + 6, h, cx, h - 7);
    g.fillPath (heads);
}

void ScrollingWave::paintPill (juce::Graphics& g)
{
    double ms = 0, gridBpm = 0, heardBpm = 0;
    if (! gridMovedBy (*engine, deck, ms, gridBpm, heardBpm))
        return;

    const int w = getWidth(), h = getHeight();
    const auto text = pillText (ms, gridBpm, heardBpm, w);
    const auto font = look::font (h > 44 ? 7.0f : 6.0f);
    const float tw = std::ceil (font.getStringWidthFloat (text));
    // The width stops 60 pixels short of the view's, and longer text is cut with an ellipsis: text
    // of 150 in a view of 200 gets 140 instead of 174.
    const float pw = std::min (tw + 24, (float) w - 60), ph = std::min ((float) h - 8, 20.0f);
    pill = { (float) w - pw - 6, 4, pw, ph };

    g.setColour (look::pal().hot.withAlpha ((juce::uint8) 0xEB));
    g.fillRoundedRectangle (pill, 4.0f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (text, pill.toNearestInt(), juce::Justification::centred, true);
}

void ScrollingWave::paintBadge (juce::Graphics& g)
{
    const auto& p = look::pal();
    const int h = getHeight();
    const float s = (float) std::min (h - 8, 30);
    const auto area = juce::Rectangle<float> (4, 4, s + 4, s);
    const bool audible = status().audible.load();
    const auto colour = look::deckColour (deck).withAlpha ((juce::uint8) (audible ? 0xFF : 0x8C));

    g.setColour (p.background.withAlpha ((juce::uint8) 0xC7));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (area, 4.0f, audible ? 1.6f : 1.0f);
    // A 28 pixel lane gives s = 20 and a size of 9; from 38 pixels up s is 30 and 13.5 is held to
    // 13.
    g.setFont (look::signFont (std::clamp (0.45f * s, 8.0f, 13.0f)));
    g.drawText (juce::String (deck + 1), area, juce::Justification::centred, false);
}
} // namespace corandel::ui
