#include "ui/GridMoved.h"
#include "ui/ScrollingWave.h"
#include "ui/WaveLook.h"
#include "ui/WaveNorms.h"
#include "WaveRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel;
using test::sameColour;
using juce::Colour;

constexpr float kNotch = 50.0f / 256.0f;   // what X11 sends for one wheel notch

class WaveTest : public test::ViewRig
{
protected:
    WaveTest() { wave.setBounds (0, 0, 600, 80); }

    void press (float x, float y = 40) { wave.mouseDown (test::mouseOn (wave, { x, y }, { x, y })); }
    void drag (float x, float y = 40) { wave.mouseDrag (test::mouseOn (wave, { x, y }, { 0, y })); }
    void release (float x, float y = 40) { wave.mouseUp (test::mouseOn (wave, { x, y }, { x, y })); }
    void roll (juce::MouseWheelDetails d, juce::ModifierKeys mods = {})
    {
        wave.mouseWheelMove (test::mouseOn (wave, { 300, 40 }, { 300, 40 }, mods), d);
    }
    static juce::MouseWheelDetails notch (float deltaY) { return test::wheel (0, deltaY); }
    static juce::MouseWheelDetails smooth (float deltaX, float deltaY)
    {
        auto d = test::wheel (deltaX, deltaY);
        d.isSmooth = true;
        return d;
    }

    juce::Image paintAt (double position)
    {
        status().position = position;
        return test::renderOffscreen (wave);
    }

    ui::ScrollingWave wave { engine, 0 };
};

// ---- refresh --------------------------------------------------------------

TEST_F (WaveTest, RefreshTakesTheTrackOnlyOnANewVersion)
{
    const auto first = test::musicTrack (30), second = test::silentTrack (30);
    publish (0, first, 5);
    wave.refresh();
    EXPECT_EQ (wave.track, first);
    EXPECT_EQ (wave.seenVersion, status().gridVersion.load());
    EXPECT_GT (wave.norms[0], 0.99f);

    // another track behind the same version is not looked at
    engine.load (0, second, {});
    wave.refresh();
    EXPECT_EQ (wave.track, first);

    status().gridVersion = status().gridVersion.load() + 1;
    wave.refresh();
    EXPECT_EQ (wave.track, second);
    EXPECT_EQ (wave.norms, (std::array<float, 3> { 6.0f, 6.0f, 6.0f }));   // silence: lifted six times

    engine.load (0, nullptr, {});
    status().gridVersion = status().gridVersion.load() + 1;
    wave.refresh();
    EXPECT_EQ (wave.track, nullptr);
    EXPECT_EQ (wave.norms, (std::array<float, 3> { 1.0f, 1.0f, 1.0f }));
}

TEST (WaveNorms, Table)
{
    const auto flat = [] (std::uint8_t l, std::uint8_t m, std::uint8_t h, size_t n)
    { return std::vector<WaveBin> (n, WaveBin { l, m, h }); };

    EXPECT_EQ (ui::waveNorms ({}), (std::array<float, 3> { 1, 1, 1 }));
    EXPECT_EQ (ui::waveNorms (flat (255, 128, 1, 100)), (std::array<float, 3> { 1.0f, 255.0f / 128.0f, 6.0f }));
    EXPECT_EQ (ui::waveNorms (flat (20, 0, 2, 100)), (std::array<float, 3> { 6.0f, 6.0f, 6.0f }));   // 255/20 > 6

    // the loudest 3 % are lifted to full: 3 bins of 250 among 100 of 100 do not count, the 4th does
    auto wave = flat (100, 100, 100, 100);
    for (int i = 0; i < 3; ++i)
        wave[(size_t) i] = { 250, 250, 250 };
    EXPECT_FLOAT_EQ (ui::waveNorms (wave)[0], 2.55f);
    wave[3] = { 250, 250, 250 };
    EXPECT_FLOAT_EQ (ui::waveNorms (wave)[0], 1.02f);
}

// ---- mouse and wheel --------------------------------------------------------

TEST_F (WaveTest, MouseActions)
{
    publish (0, test::musicTrack (60), 20);
    wave.refresh();

    struct Case { const char* what; bool audible, vinyl; std::vector<std::pair<Cmd, double>> expect; };
    // a press at 300, a drag to 310 (dt = -10 x 12 / 600 = -0.2 s), the release
    const Case cases[] {
        { "paused searches", false, true, { { Cmd::jogSearch, -2.5 } } },
        { "paused without vinyl searches", false, false, { { Cmd::jogSearch, -2.5 } } },
        { "playing without vinyl searches", true, false, { { Cmd::jogSearch, -2.5 } } },
        { "playing with vinyl scratches", true, true,
          { { Cmd::jogTouch, 1.0 }, { Cmd::jogScratch, -80.0 }, { Cmd::jogTouch, 0.0 } } },
    };
    for (const auto& c : cases)
    {
        status().audible = c.audible;
        status().vinyl = c.vinyl;
        press (300);
        drag (310);
        release (310);
        const auto sent = test::takeCommands (engine);
        ASSERT_EQ (sent.size(), c.expect.size()) << c.what;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ (sent[i].kind, c.expect[i].first) << c.what;
            EXPECT_NEAR (sent[i].value, c.expect[i].second, 1e-9) << c.what;
            EXPECT_EQ (sent[i].deck, 0) << c.what;
            EXPECT_EQ (sent[i].index, 0) << c.what;
        }
        EXPECT_FALSE (wave.dragging);
        EXPECT_FALSE (wave.searching);
    }

    // the drag keeps what the press decided, and follows each step
    status().audible = false;
    press (300);
    status().audible = true;
    drag (290);
    drag (280);
    release (280);
    const auto sent = test::takeCommands (engine);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].kind, Cmd::jogSearch);
    EXPECT_NEAR (sent[1].value, 2.5, 1e-9);

    // a zoomed-in wave moves less track for the same hand
    wave.zoom = 3;
    status().audible = false;
    press (300);
    drag (310);
    release (310);
    EXPECT_NEAR (test::takeCommands (engine).at (0).value, -1.25, 1e-9);
}

TEST_F (WaveTest, GridMovedPillClick)
{
    auto track = test::musicTrack (60, 120, 0.25);
    publish (0, track, 20);
    status().firstBeat = 0.25 + 0.040;   // moved by 40 ms
    status().audible = true;
    wave.refresh();
    test::renderOffscreen (wave);
    ASSERT_FALSE (wave.pill.isEmpty());

    int clicks = 0;
    wave.onGridMovedClick = [&] { ++clicks; };
    const auto inside = wave.pill.getCentre();
    press (inside.x, inside.y);
    drag (inside.x + 20, inside.y);
    release (inside.x + 20, inside.y);
    EXPECT_EQ (clicks, 1);
    // nothing goes to the deck: a controller holding its jog is not let go
    EXPECT_TRUE (test::takeCommands (engine).empty());

    // the pill's right and bottom edges are outside it; there the press touches the deck
    press (wave.pill.getRight(), inside.y);
    release (wave.pill.getRight(), inside.y);
    const auto sent = test::takeCommands (engine);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].kind, Cmd::jogTouch);
    EXPECT_EQ (sent[1].kind, Cmd::jogTouch);
    EXPECT_EQ (sent[1].value, 0.0);
    EXPECT_EQ (clicks, 1);

    // without an owner's callback the pill is just part of the wave
    wave.onGridMovedClick = nullptr;
    press (inside.x, inside.y);
    release (inside.x, inside.y);
    EXPECT_EQ (test::takeCommands (engine).size(), 2u);
}

TEST_F (WaveTest, WheelActions)
{
    publish (0, test::musicTrack (60), 20);
    wave.refresh();
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case { const char* what; bool audible; juce::MouseWheelDetails wheel; Cmd kind; double value; };
    const Case cases[] {
        // one X11 notch counts as a quarter step: a search of zoom / 8 s, a bend of 10 units
        { "notch up, paused", false, notch (kNotch), Cmd::jogSearch, -0.25 * 6 * 0.5 / 0.08 },
        { "notch down, paused", false, notch (-kNotch), Cmd::jogSearch, 0.25 * 6 * 0.5 / 0.08 },
        { "notch up, playing", true, notch (kNotch), Cmd::jogBend, -10.0 },
        { "a big notch is still one notch", false, notch (3.0f), Cmd::jogSearch, -0.25 * 6 * 0.5 / 0.08 },
        { "smooth vertical", false, smooth (0.0f, 0.5f), Cmd::jogSearch, -0.5 * 6 * 0.5 / 0.08 },
        { "smooth sideways", false, smooth (0.3f, 0.1f), Cmd::jogSearch, 0.3 * 6 * 0.5 / 0.08 },
        { "smooth sideways, playing", true, smooth (-0.2f, 0.0f), Cmd::jogBend, 0.2 * -40.0 },
    };
    for (const auto& c : cases)
    {
        status().audible = c.audible;
        roll (c.wheel);
        const auto sent = test::takeCommands (engine);
        ASSERT_EQ (sent.size(), 1u) << c.what;
        EXPECT_EQ (sent[0].kind, c.kind) << c.what;
        EXPECT_NEAR (sent[0].value, c.value, 1e-5) << c.what;
    }

    // Ctrl or Alt zooms, sends nothing; a delta of exactly 0 zooms out
    status().audible = true;
    roll (notch (kNotch), ctrl);
    EXPECT_DOUBLE_EQ (wave.zoom, 6 * 0.85);
    roll (notch (-kNotch), alt);
    EXPECT_DOUBLE_EQ (wave.zoom, 6 * 0.85 * 1.18);
    wave.zoom = 6;
    roll (smooth (0, 0), ctrl);
    EXPECT_DOUBLE_EQ (wave.zoom, 6 * 1.18);
    EXPECT_TRUE (test::takeCommands (engine).empty());

    for (int i = 0; i < 40; ++i)
        roll (notch (kNotch), ctrl);
    EXPECT_DOUBLE_EQ (wave.zoom, 1.5);
    for (int i = 0; i < 40; ++i)
        roll (notch (-kNotch), ctrl);
    EXPECT_DOUBLE_EQ (wave.zoom, 24.0);
}

// ---- grid check and pill text ------------------------------------------------

TEST_F (WaveTest, GridMovedBy)
{
    auto track = test::musicTrack (60, 120, 0.25);   // beat 0.5 s
    publish (0, track, 10);

    struct Case { const char* what; double firstBeat, gridBpm; bool moved; double ms; };
    const Case cases[] {
        { "on the heard grid", 0.25, 120, false, 0 },
        { "0.9 beat late reads 0.1 beat early", 0.25 + 0.45, 120, true, -50 },
        { "40 ms late", 0.29, 120, true, 40 },
        { "40 ms early", 0.21, 120, true, -40 },
        { "exactly 3 ms", 0.253, 120, false, 3 },
        { "exactly -3 ms", 0.247, 120, false, -3 },
        { "3.01 ms", 0.25301, 120, true, 3.01 },
        { "whole beats later is no move", 0.25 + 8 * 0.5, 120, false, 0 },
        { "another tempo", 0.25, 120.02, true, 0 },
        { "a tempo within 0.01", 0.25, 120.009, false, 0 },
    };
    for (const auto& c : cases)
    {
        status().firstBeat = c.firstBeat;
        status().gridBpm = c.gridBpm;
        double ms = 99, gridBpm = 0, heardBpm = 0;
        EXPECT_EQ (ui::gridMovedBy (engine, 0, ms, gridBpm, heardBpm), c.moved) << c.what;
        EXPECT_NEAR (ms, c.ms, 0.05) << c.what;
        EXPECT_DOUBLE_EQ (heardBpm, 120) << c.what;
        EXPECT_DOUBLE_EQ (gridBpm, c.gridBpm) << c.what;
    }

    // the heard grid, when there is one, is the reference
    auto heard = std::make_shared<Track> (*track);
    heard->analysis.heardBpm = 124;
    heard->analysis.heardFirst = 0.1;
    engine.load (0, heard, {});
    status().gridBpm = 124;
    status().firstBeat = 0.1;
    double ms = 0, g = 0, h = 0;
    EXPECT_FALSE (ui::gridMovedBy (engine, 0, ms, g, h));
    EXPECT_DOUBLE_EQ (h, 124);

    // no grid, not loaded, no track: no move, ms untouched
    status().gridBpm = 1;
    ms = 7;
    EXPECT_FALSE (ui::gridMovedBy (engine, 0, ms, g, h));
    EXPECT_EQ (ms, 7);
    status().gridBpm = 124;
    status().loaded = false;
    EXPECT_FALSE (ui::gridMovedBy (engine, 0, ms, g, h));
    EXPECT_FALSE (ui::gridMovedBy (engine, 2, ms, g, h));
}

TEST (PillText, Table)
{
    struct Case { double ms, gridBpm, heardBpm; int w; const char* text; };
    const Case cases[] {
        { 40.4, 120, 120, 600, "GRID MOVED +40 ms  -  SYNC is off by that much  -  CLICK: back" },
        { -12.6, 120, 120, 521, "GRID MOVED -13 ms  -  SYNC is off by that much  -  CLICK: back" },
        { 0.2, 120, 120, 520, "GRID MOVED +0 ms  -  CLICK: back" },
        { 5, 121.5, 120, 400, "GRID MOVED: 121.50 BPM (heard 120.00)  -  CLICK: back" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::ScrollingWave::pillText (c.ms, c.gridBpm, c.heardBpm, c.w), juce::String (c.text));
}

// ---- pixels -------------------------------------------------------------------

TEST_F (WaveTest, NeedlePlayedHalfAndFrame)
{
    for (int skin = 0; skin < (int) look::skins().size(); ++skin)
    {
        look::skinIndex() = skin;
        const auto& p = look::pal();
        publish (0, test::silentTrack (60, 0), 20);   // no grid, silence
        wave.refresh();
        const auto image = paintAt (20);

        EXPECT_TRUE (sameColour (image.getPixelAt (300, 30), p.light ? p.text : Colour (juce::Colours::white)))
            << p.name;
        EXPECT_TRUE (sameColour (image.getPixelAt (299, 30), p.light ? p.text : Colour (juce::Colours::white)))
            << p.name;
        EXPECT_TRUE (sameColour (image.getPixelAt (0, 30), p.rule)) << p.name;

        // the played half is shaded: the same ground row is darker (or paler) left of the needle
        const auto left = image.getPixelAt (100, 20), right = image.getPixelAt (500, 20);
        const auto shade = p.light ? p.panel : p.background;
        EXPECT_LT (look::test::distance (left, shade), look::test::distance (right, shade)) << p.name;
        EXPECT_TRUE (sameColour (left, right.interpolatedWith (shade, 0x80 / 255.0f), 3)) << p.name;
    }
}

TEST_F (WaveTest, BarAndBeatLines)
{
    // 120 BPM, first beat 0.25: beats every 25 px at 6 s a side on 600 px; bars every 100 px
    publish (0, test::silentTrack (60, 120, 0.25), 10);
    wave.refresh();
    const auto image = paintAt (10);
    const auto ground = image.getPixelAt (325, 25);   // between two lines

    // bar at 10.25 s: x = 300 + 0.25 / 0.02 = 312.5, a 1.5-px line covering pixel 312
    const auto& p = look::pal();
    const auto barLine = image.getPixelAt (312, 25);
    EXPECT_GT (look::test::distance (barLine, ground), 20);
    EXPECT_TRUE (sameColour (barLine, ground.interpolatedWith (p.text, 0x8C / 255.0f), 4));
    // the next bar 100 px on, the one before 100 px back (in the played half)
    EXPECT_GT (look::test::distance (image.getPixelAt (412, 25), ground), 20);
    EXPECT_GT (look::test::distance (image.getPixelAt (212, 25), image.getPixelAt (225, 25)), 20);
    // a beat line (x = 337.5) is fainter than a bar line
    const int beatDiff = look::test::distance (image.getPixelAt (337, 25), ground);
    EXPECT_GT (beatDiff, 2);
    EXPECT_LT (beatDiff, look::test::distance (barLine, ground));
    // bar ticks in the deck colour at both edges
    const auto tick = look::deckColour (0).brighter (0.4f);
    EXPECT_TRUE (sameColour (image.getPixelAt (312, 2), tick, 40));
    EXPECT_TRUE (sameColour (image.getPixelAt (312, 77), tick, 40));
}

TEST_F (WaveTest, BeatLinesDropWhenTheyCrowd)
{
    publish (0, test::silentTrack (60, 120, 0.25), 10);
    wave.refresh();
    wave.zoom = 24;   // a beat is 6.25 px: only bars
    const auto image = paintAt (10);
    // bars at 10.25 + 2k s: x = 300 + (0.25 + 2k) / 0.08; a beat at 10.75 would be at 309.4
    const auto ground = image.getPixelAt (320, 25);
    EXPECT_GT (look::test::distance (image.getPixelAt (303, 25), ground), 15);
    EXPECT_LE (look::test::distance (image.getPixelAt (309, 25), ground), 2);
}

TEST (GridLines, NeverMoreThanTheLaneCanShow)
{
    struct Case { double from, to, first, beat; int most; int lines; std::int64_t firstLine; };
    const Case cases[] = {
        { 4, 16, 0.25, 0.5, 2404, 24, 8 },            // 120 BPM: beats 8 .. 31
        { 4, 16, 0.25, 60.0 / 1e8, 2404, 0, 0 },       // 1e8 BPM: millions of lines
        { 4, 16, 1e16, 0.5, 2404, 0, 0 },              // numbered past exact steps
        { 4, 16, -1e16, 0.5, 2404, 0, 0 },
        { 4, 16, 0, 1.0 / 128, 1536, 0, 0 },           // 1537 lines: one more than allowed
        { 4, 16, 0, 1.0 / 128, 1537, 1537, 512 },      // exactly allowed
        { 4, 16, 100, 0.5, 2404, 25, -192 },           // before the first beat
    };
    for (const auto& c : cases)
    {
        std::int64_t firstLine = 0;
        EXPECT_EQ (ui::ScrollingWave::gridLines (c.from, c.to, c.first, c.beat, c.most, firstLine), c.lines)
            << c.first << " " << c.beat;
        if (c.lines > 0)
            EXPECT_EQ (firstLine, c.firstLine) << c.first << " " << c.beat;
    }
}

TEST_F (WaveTest, AHostileGridPaintsNoLines)
{
    publish (0, test::silentTrack (60, 120, 0.25), 10);
    wave.refresh();
    const auto plain = [&]
    {
        status().gridBpm = 0;
        return paintAt (10);
    }();
    for (const auto& [bpm, first] : { std::pair { 1e8, 0.25 }, std::pair { 124.0, 1e16 }, std::pair { 124.0, -1e16 } })
    {
        status().gridBpm = bpm;
        status().firstBeat = first;
        const auto image = paintAt (10);
        for (int x = 310; x < 590; x += 7)
            EXPECT_LE (look::test::distance (image.getPixelAt (x, 25), plain.getPixelAt (x, 25)), 2) << bpm << " " << first << " x " << x;
    }
}

// Bright pixels of the bar-number area right of the bar at x.
int numberInk (const juce::Image& image, int x, int h)
{
    int ink = 0;
    for (int y = h - 12; y < h - 2; ++y)
        for (int i = x + 4; i < x + 22; ++i)
            if (image.getPixelAt (i, y).getPerceivedBrightness() > 0.45f)
                ++ink;
    return ink;
}

TEST_F (WaveTest, BarNumbersOnlyOnTallLanesAndFromTheFirstBeat)
{
    look::skinIndex() = 0;
    // first beat at 2.25 s; playhead 2: bar 1 at x = 312, the bar before the first beat at x = 212
    publish (0, test::silentTrack (60, 120, 2.25), 2);
    wave.refresh();
    for (int h : { 41, 80 })
    {
        wave.setSize (600, h);
        const auto image = paintAt (2);
        EXPECT_GT (numberInk (image, 312, h), 3) << h;
        EXPECT_EQ (numberInk (image, 212, h), 0) << h;   // n < 0
    }
    wave.setSize (600, 40);
    EXPECT_EQ (numberInk (paintAt (2), 312, 40), 0);
}

TEST_F (WaveTest, Markers)
{
    publish (0, test::silentTrack (60, 0), 2);
    auto& s = status();
    s.cue = 0;         // at the track start: x = 300 - 2 / 0.02 = 200
    s.hot[0] = 3;      // x = 350
    s.hot[1] = -1;     // empty, not drawn
    s.hot[7] = 5;      // x = 450
    s.rollReturn = 6;  // x = 500
    wave.refresh();
    const auto image = paintAt (2);
    const auto& p = look::pal();
    const auto hotColour = look::deckColour (0).brighter (0.3f);

    EXPECT_TRUE (sameColour (image.getPixelAt (200, 60), p.hot));
    EXPECT_TRUE (sameColour (image.getPixelAt (202, 2), p.hot));   // the flag
    EXPECT_TRUE (sameColour (image.getPixelAt (350, 60), hotColour));
    EXPECT_TRUE (sameColour (image.getPixelAt (450, 60), hotColour));
    EXPECT_FALSE (sameColour (image.getPixelAt (351, 60), hotColour, 30));
    EXPECT_GT (look::test::coverage (image, { 353, 8, 10, 10 }), 0);   // label area is drawn over
    const auto ground = image.getPixelAt (420, 60);
    EXPECT_GT (look::test::distance (image.getPixelAt (500, 60), ground), 10);   // slip

    // the hot cue -1 slot would sit at x = 300 - 2 / 0.02 - 0.05 / 0.02: nothing there but ground
    int marked = 0;
    for (int x = 0; x < 600; ++x)
        if (sameColour (image.getPixelAt (x, 60), hotColour, 10))
            ++marked;
    EXPECT_EQ (marked, 2);
}

TEST_F (WaveTest, StripModeScalesByThePlayingRate)
{
    publish (0, test::silentTrack (60, 120, 0.25), 10);
    status().bpm = 126;   // +5 %
    wave.refresh();

    // bar at 14.25 s: 512.5 at the plain scale, 300 + 4.25 / 0.021 = 502.4 in strip mode
    const auto lineAt = [&] (const juce::Image& image, int x)
    { return look::test::distance (image.getPixelAt (x, 25), image.getPixelAt (x + 6, 25)) > 20; };

    auto plain = paintAt (10);
    EXPECT_TRUE (lineAt (plain, 512));
    EXPECT_FALSE (lineAt (plain, 502));
    EXPECT_DOUBLE_EQ (wave.rateFactor(), 1.0);

    wave.strip = true;
    EXPECT_DOUBLE_EQ (wave.rateFactor(), 1.05);
    auto strip = paintAt (10);
    EXPECT_TRUE (lineAt (strip, 502));
    EXPECT_FALSE (lineAt (strip, 512));

    // no grid: factor 1
    status().gridBpm = 1;
    EXPECT_DOUBLE_EQ (wave.rateFactor(), 1.0);
}

TEST_F (WaveTest, EmptyDeckShowsItsHintAndNoFrame)
{
    wave.refresh();
    const auto image = test::renderOffscreen (wave);
    const auto& p = look::pal();
    EXPECT_FALSE (sameColour (image.getPixelAt (0, 40), p.rule, 2));
    int ink = 0;
    for (int x = 100; x < 500; ++x)
        for (int y = 30; y < 50; ++y)
            if (sameColour (image.getPixelAt (x, y), p.quiet(), 20))
                ++ink;
    EXPECT_GT (ink, 50);
    EXPECT_TRUE (wave.isOpaque());
}

TEST_F (WaveTest, BodyIsDrawnOnceAndScrolledAfterwards)
{
    publish (0, test::musicTrack (120), 30);
    wave.refresh();
    paintAt (30);
    const int first = wave.body.tilesDrawn;
    EXPECT_GE (first, 3);
    EXPECT_LE (first, 4);

    paintAt (30);
    paintAt (30.5);   // 25 px on: at most one new tile
    EXPECT_LE (wave.body.tilesDrawn, first + 1);

    wave.zoom = 8;
    paintAt (30.5);
    EXPECT_GE (wave.body.tilesDrawn, first + 3);

    const int before = wave.body.tilesDrawn;
    look::skinGeneration()++;
    wave.refresh();   // the tick after a skin change: the lane takes it up
    paintAt (30.5);
    EXPECT_GT (wave.body.tilesDrawn, before);
}

// A skin change would draw every lane's tiles in one frame: the lane of
// deck n takes the new skin up on the n-th tick after it.
TEST_F (WaveTest, LanesTakeANewSkinUpOneTickAfterAnother)
{
    std::vector<std::unique_ptr<ui::ScrollingWave>> lanes;
    for (int d = 0; d < 4; ++d)
    {
        publish (d, test::musicTrack (120), 30);
        lanes.push_back (std::make_unique<ui::ScrollingWave> (engine, d));
        lanes.back()->setBounds (0, 0, 600, 80);
        lanes.back()->refresh();
        test::renderOffscreen (*lanes.back());
    }
    std::vector<int> before;
    for (auto& lane : lanes)
        before.push_back (lane->body.tilesDrawn);

    ++look::skinGeneration();
    // tiles drawn again by the change's frame (none) and each tick after: deck 1, then 2, 3, 4
    const std::vector<std::vector<bool>> redrawn { { false, false, false, false },
                                                   { true, false, false, false },
                                                   { true, true, false, false },
                                                   { true, true, true, false },
                                                   { true, true, true, true } };
    for (size_t tick = 0; tick < redrawn.size(); ++tick)
    {
        if (tick > 0)
            for (auto& lane : lanes)
                lane->refresh();
        for (size_t d = 0; d < lanes.size(); ++d)
        {
            test::renderOffscreen (*lanes[d]);
            EXPECT_EQ (lanes[d]->body.tilesDrawn > before[d], redrawn[tick][d]) << "deck " << d + 1 << ", tick " << tick;
        }
    }
    // and only once
    for (size_t d = 0; d < lanes.size(); ++d)
        before[d] = lanes[d]->body.tilesDrawn;
    for (auto& lane : lanes)
    {
        lane->refresh();
        test::renderOffscreen (*lane);
    }
    for (size_t d = 0; d < lanes.size(); ++d)
        EXPECT_EQ (lanes[d]->body.tilesDrawn, before[d]) << "deck " << d + 1;
}

TEST_F (WaveTest, LoopShadesTheBandWithoutDimmingTheWave)
{
    auto track = test::waveTrack (60, 0, 0, [] (double) { return WaveBin { 0, 0, 255 }; });
    publish (0, track, 20);
    wave.refresh();
    const auto open = paintAt (20).getPixelAt (450, 40);
    auto& s = status();
    s.loopIn = 21;
    s.loopOut = 22;   // x 350..400
    s.loopActive = true;
    const auto image = paintAt (20);
    EXPECT_TRUE (sameColour (image.getPixelAt (450, 40), open, 2));   // the highs outside the loop stay bright
    EXPECT_GT (look::test::distance (image.getPixelAt (375, 78), image.getPixelAt (450, 78)), 0);
}

TEST_F (WaveTest, BodyFollowsTheTrackAcrossTileSeams)
{
    // a loud kick must sit where its time is, whichever tile draws it
    auto track = test::waveTrack (60, 0, 0, [] (double t)
    { return WaveBin { (std::uint8_t) (std::abs (t - 21.0) < 0.02 ? 255 : 0), 0, 0 }; });
    publish (0, track, 20);
    wave.refresh();
    for (double position : { 20.0, 19.3, 18.77, 16.1 })
    {
        const auto image = paintAt (position);
        const int x = (int) std::lround (300 + (21.0 - position) / 0.02);
        const auto peak = image.getPixelAt (x, 14), aside = image.getPixelAt (x + 8, 14);
        EXPECT_GT (look::test::distance (peak, aside), 30) << position;
    }
}

} // namespace
