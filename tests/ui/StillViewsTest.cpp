// A still screen costs nothing: a view's refresh asks for a repaint only
// when what it would draw has changed. Opaque views cover every pixel.

#include "control/Router.h"
#include "look/Palette.h"
#include "ui/DeckView.h"
#include "ui/Meter.h"
#include "ui/MixerView.h"
#include "ui/Overview.h"
#include "ui/Platter.h"
#include "ui/ScrollingWave.h"
#include "ui/WaveLook.h"
#include "ui/WaveNorms.h"
#include "WaveRig.h"

#include <functional>

namespace
{
using namespace corandel;

// Works on deck 0 of the rig's engine. A test builds one view on it, changes the deck's status or
// the engine's parameters by hand and counts the repaints the next refresh asks for.
class StillViews : public test::ViewRig
{
protected:
    // The track is loaded before any view exists, 120 s long at 124 BPM with the playhead at 30 s,
    // so the cues and loops the tests set near 31 s fall inside a lane's 12 s window.
    StillViews() { publish (0, test::musicTrack (120, 124, 0.2), 30); }

    // After a first refresh, `still` refreshes ask for nothing; then each
    // change, applied after the last one, asks for a repaint of the view.
    void check (juce::Component& view, const std::function<void()>& refresh,
                const std::vector<std::pair<const char*, std::function<void()>>>& changes)
    {
        // The log starts before the first refresh, whose own repaint is then cleared away: a new
        // view has yet to take up the deck's state.
        auto& log = test::logRepaints (view);
        refresh();
        log.clear();
        for (int i = 0; i < 20; ++i)
            refresh();
        EXPECT_EQ (log.count, 0) << "a still view repainted";
        for (const auto& [what, change] : changes)
        {
            // Changes pile up and are never undone, so their order in the list counts: a loop is
            // set before it is taken, and unloading comes last. The log is cleared after the
            // change, so a repaint made by the change itself does not pass for one made by the
            // refresh.
            change();
            log.clear();
            refresh();
            EXPECT_GT (log.count, 0) << what;
            log.clear();
            // A second refresh must be silent. It fails for a view that sees the change but does
            // not remember it, and so would repaint on every tick.
            refresh();
            EXPECT_EQ (log.count, 0) << what << ", refreshed again";
        }
    }

    // Moves the deck on by seconds, as the audio thread publishes it.
    void move (double seconds) { status().position = status().position.load() + seconds; }
};

TEST_F (StillViews, ScrollingWave)
{
    ui::ScrollingWave wave (engine, 0);
    // Only strip mode scales the lane by the playing rate; without it the rate factor stays 1 and
    // the tempo change below would move nothing.
    wave.strip = true;
    wave.setSize (1000, 60);
    // 12 s over 1000 px: 12 ms a pixel
    check (wave, [&] { wave.refresh(); },
           { { "a pixel on", [&] { move (0.012); } },
             { "a hot cue set", [&] { status().hot[3] = 31.0; } },
             { "a loop set", [&] { status().loopIn = 31.5; status().loopOut = 32.0; } },
             { "the loop taken", [&] { status().loopActive = true; } },
             { "the tempo moved", [&] { status().bpm = 126.0; } },
             { "the grid moved", [&] { status().firstBeat = 0.3; } },
             { "a new skin", [&] { ++look::skinGeneration(); } },
             { "the track gone", [&] { status().loaded = false; } } });
}

TEST_F (StillViews, ScrollingWaveIgnoresWhatItCannotShow)
{
    ui::ScrollingWave wave (engine, 0);
    wave.setSize (1000, 60);
    auto& log = test::logRepaints (wave);
    wave.refresh();
    log.clear();
    move (0.002);   // a sixth of a pixel
    wave.refresh();
    // 30 s lies 2500 px into the track and 30.002 s at 2500.17, so the nearest whole pixel is the
    // same and the picture cannot differ.
    EXPECT_EQ (log.count, 0);
}

TEST_F (StillViews, Overview)
{
    // The last change raises only the version and leaves the track and the positions alone: the
    // new number by itself has to bring a repaint.
    ui::Overview overview (engine, 0);
    overview.setSize (600, 20);
    // 120 s over 600 px: 0.2 s a pixel
    check (overview, [&] { overview.refresh(); },
           { { "a pixel on", [&] { move (0.2); } },
             { "the cue moved", [&] { status().cue = 10.0; } },
             { "a hot cue set", [&] { status().hot[0] = 50.0; } },
             { "a new grid", [&] { status().gridVersion = status().gridVersion.load() + 1; } } });
}

TEST_F (StillViews, Platter)
{
    // The marker turns once in 1.8 s, so the 0.002 s step below is 0.4 degrees, enough to be drawn
    // anew.
    ui::Platter platter (engine, 0);
    platter.setSize (160, 160);
    check (platter, [&] { platter.refresh(); },
           { { "a step on", [&] { move (0.002); } },
             { "playing", [&] { status().audible = true; } },
             { "scratching", [&] { status().scratching = true; } },
             { "unloaded", [&] { status().loaded = false; } } });
}

TEST_F (StillViews, Meter)
{
    ui::Meter meter;
    meter.setSize (10, 200);
    float fed = 0.5f;
    // The meter has no engine to read, so feeding it is its refresh. The lambda holds fed by
    // reference, and a change to it reaches the next feed; the role changes with the level left as
    // it was.
    check (meter, [&] { meter.feed (fed); },
           { { "a segment more", [&] { fed = 0.7f; } }, { "another role", [&] { meter.role = 1; } } });
}

TEST_F (StillViews, DeckPanel)
{
    // Declared before the deck view, which takes it by reference, so that it is destroyed after
    // it.
    Router router (engine);
    ui::DeckView deck (engine, router, 0);
    deck.setSize (720, 560);
    check (deck, [&] { deck.refresh(); },
           { { "a tenth of a second on", [&] { move (0.1); } },
             { "another tempo", [&] { status().bpm = 125.0; } },
             { "the tempo fader's offset", [&] { status().tempoPercent = 1.5; } },
             { "synced", [&] { status().sync = true; } },
             { "the grid moved", [&] { status().firstBeat = 0.25; } },
             { "playing", [&] { status().audible = true; } } });

    // the header's texts alone repaint only the header
    auto& log = test::logRepaints (deck);
    deck.refresh();
    log.clear();
    status().bpm = 127.0;
    deck.refresh();
    // Stops here if nothing was repainted, as the bounds of an empty log would say nothing about
    // the header.
    ASSERT_GT (log.count, 0);
    // The bounds join all the logged areas, so one repaint outside the header makes them too large
    // and a partial one too small.
    EXPECT_EQ (log.areas.getBounds(), deck.headerArea);
}

TEST_F (StillViews, MixerPanel)
{
    ui::MixerView mixer (engine);
    mixer.setBounds (0, 0, 472, 481);
    mixer.setDecks (4);
    engine.params.mixerType = 2;   // TUBO: the valve and its glow
    // Set before the first refresh, so that 0.4 is the settled state and the later 0.9 counts as a
    // change.
    engine.params.driveGlow = 0.4f;
    check (mixer, [&] { mixer.refresh(); },
           { { "a meter rising", [&] { engine.params.peak[1] = 0.8f; } },
             { "the limiter working", [&] { engine.params.gainReduction = 3.0f; } },
             { "the valve glowing", [&] { engine.params.driveGlow = 0.9f; } },
             { "a deck heard", [&] { engine.decks[0].status.audible = true; } } });
}

// What an opaque view paints covers its bounds: nothing of its parent shows.
TEST_F (StillViews, OpaqueViewsCoverEveryPixel)
{
    Router router (engine);
    ui::DeckView deck (engine, router, 0);
    deck.setSize (720, 560);
    ui::MixerView mixer (engine);
    mixer.setBounds (0, 0, 354, 520);
    mixer.setDecks (2);
    ui::ScrollingWave wave (engine, 0);
    wave.setSize (333, 57);   // an odd width: the needle's half pixel
    ui::Overview overview (engine, 0);
    overview.setSize (300, 20);
    status().loopIn = 29.0;
    status().loopOut = 31.0;
    for (int skin : { 0, 5 })
    {
        look::skinIndex() = skin;
        // The index picks the palette, but it is the generation that lanes compare to notice a new
        // skin.
        ++look::skinGeneration();
        for (juce::Component* view : std::initializer_list<juce::Component*> { &deck, &mixer, &wave, &overview })
        {
            // JUCE does not paint what lies behind an opaque component, so a pixel left uncovered
            // would show stale content.
            EXPECT_TRUE (view->isOpaque());
            const auto image = test::renderOffscreen (*view);
            int seeThrough = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    seeThrough += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ (seeThrough, 0) << view->getWidth() << "x" << view->getHeight() << " in " << look::pal().name;
        }
    }
}

// The lane's opaque tiles hold ground, body and dim as if they were laid one
// over the other on every paint, the needle's half pixel too.
TEST_F (StillViews, ComposedTilesMatchTheLayers)
{
    const auto track = engine.trackOf (0);
    const auto norms = ui::waveNorms (track->analysis.wave);
    const int w = 601, h = 57;
    const double spp = 12.0 / w, cx = w / 2.0;
    // The track's pixel column at the lane's left edge: 30 s is column 1502.5, less the half width
    // 300.5 gives 1202, which is 24 s. Adding 0.5 before the floor rounds to the nearest column.
    const auto shift = (std::int64_t) std::floor (30.0 / spp - cx + 0.5);
    for (int skin : { 0, 5 })
    {
        look::skinIndex() = skin;
        const auto& p = look::pal();
        const auto dim = (p.light ? p.panel : p.background).withAlpha ((juce::uint8) 0x80);
        juce::Image ground (juce::Image::RGB, w, h, false);
        {
            juce::Graphics g (ground);
            g.setGradientFill (juce::ColourGradient::vertical (p.background, 0.0f, p.panel, (float) h));
            g.fillAll();
        }
        // Neither image is cleared, as both drawings must fill them completely.
        juce::Image layered (juce::Image::RGB, w, h, false), composed (juce::Image::RGB, w, h, false);
        {
            juce::Graphics g (layered);
            g.drawImageAt (ground, 0, 0);
            ui::WaveBody body;
            body.draw (g, *track, norms, shift, spp, w, h, 0);
            g.setColour (dim);
            // The dim goes on last, over ground and body alike. It ends at 300.5, so column 300 is
            // only half covered.
            g.fillRect (juce::Rectangle<float> (0, 0, (float) cx, (float) h));
        }
        {
            juce::Graphics g (composed);
            // A new body for each drawing, so no tile kept from the other drawing or skin can take
            // part.
            ui::WaveBody body;
            body.drawOver (g, ground, dim, (float) cx, *track, norms, shift, spp, w, h, 0);
        }
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                worst = std::max (worst, look::test::distance (layered.getPixelAt (x, y), composed.getPixelAt (x, y)));
        // The worst pixel counts, so a single bad column at a seam or the needle fails. The small
        // allowance is for 8-bit channels rounding differently when the layers are blended in
        // another way.
        EXPECT_LE (worst, 2) << p.name;
    }
}
} // namespace
