// Drawing cost of the waveforms and the platter, in milliseconds per paint
// (medians), on a dark skin and on the day skin.

#include "PeerPaint.h"
#include "engine/Engine.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "ui/Overview.h"
#include "ui/Platter.h"
#include "ui/ScrollingWave.h"
#include "ui/WaveNorms.h"
#include "ui/StrokedWave.h"
#include "ui/WaveTracks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{
using namespace corandel;

constexpr int kDark = 0, kDay = 5;   // NOCHE and MEDIODIA

struct World
{
    World()
    {
        for (int d = 0; d < 4; ++d)
        {
            auto track = test::musicTrack (360, 124 + d, 0.15);
            engine.load (d, track, {});
            auto& s = engine.decks[(size_t) d].status;
            s.loaded = true;
            s.length = 360;
            s.position = 90;
            s.speed = 1;
            s.audible = true;
            s.gridBpm = track->analysis.bpm;
            s.bpm = track->analysis.bpm * 1.02;
            s.firstBeat = track->analysis.firstBeat;
            s.cue = 88;
            s.hot[0] = 92;
            s.hot[2] = 95;
            s.loopIn = 96;
            s.loopOut = 98;
            s.gridVersion = 1;
        }
    }

    // the deck playing on by one 16 ms tick, published as the audio thread would
    void tick (int deck)
    {
        auto& s = engine.decks[(size_t) deck].status;
        double p = s.position.load() + 0.016;
        if (p > 340)
            p = 30;
        s.position = p;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    look::LookAndFeel lf;
    Engine engine;
};

World& world()
{
    static World w;
    return w;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Times each frame, reports the median in ms beside its budget.
template <typename Frame>
void report (benchmark::State& state, const std::string& what, double budgetMs, Frame&& frame)
{
    std::vector<double> ms;
    frame();
    for (auto _ : state)
        ms.push_back (frame());
    const double med = median (ms), worst = *std::max_element (ms.begin(), ms.end());
    state.counters["median_ms"] = med;
    state.counters["max_ms"] = worst;
    const auto budget = budgetMs > 0 ? " (budget " + std::to_string (budgetMs) + " ms)" : std::string();
    state.SetLabel (what + " [" + look::pal().name + "]: median " + std::to_string (med) + " ms" + budget
                    + ", slowest " + std::to_string (worst) + " ms");
}

// Times each call of paint.
template <typename Paint>
void timePaints (benchmark::State& state, const std::string& what, double budgetMs, Paint&& paint)
{
    report (state, what, budgetMs, [&]
    {
        const auto start = std::chrono::steady_clock::now();
        paint();
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    });
}

// A view on a window of the display, over the window's background, as the
// live program has it: each frame is one tick's refresh and the paint of
// what it marked dirty, through the window's peer.
template <typename Tick>
void timeOnScreen (benchmark::State& state, juce::Component& view, int w, int h, const std::string& what,
                   double budgetMs, juce::Colour ground, Tick&& tick)
{
    if (! bench::haveDisplay())
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    bench::Desk desk (w, h, ground);
    desk.addAndMakeVisible (view);
    view.setBounds (0, 0, w, h);
    desk.show();
    report (state, what, budgetMs, [&]
    {
        const auto start = std::chrono::steady_clock::now();
        tick();
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        return ms + desk.flush();
    });
}

// A lane or deck wave of w x h playing on, one refresh and paint per 16 ms tick.
void wavePaint (benchmark::State& state, int skin, int w, int h, bool strip, double zoom, double budget)
{
    auto& wd = world();
    look::skinIndex() = skin;
    ui::ScrollingWave wave (wd.engine, 0);
    wave.strip = strip;
    wave.zoom = zoom;
    timeOnScreen (state, wave, w, h, std::to_string (w) + "x" + std::to_string (h) + (strip ? " lane" : " deck wave"),
                  budget, look::pal().background, [&]
    {
        wd.tick (0);
        wave.refresh();
    });
    look::skinIndex() = 0;
}

// The same wave when every tile must be drawn again (a zoom step, a new
// track, a skin change): the cost of the worst frame.
void waveRebuild (benchmark::State& state, int skin, int w, int h)
{
    auto& wd = world();
    look::skinIndex() = skin;
    ui::ScrollingWave wave (wd.engine, 0);
    wave.strip = true;
    wave.setBounds (0, 0, w, h);
    wave.refresh();
    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Graphics g (image);
    int step = 0;
    timePaints (state, std::to_string (w) + "x" + std::to_string (h) + " lane, all tiles drawn", 0, [&]
    {
        wave.zoom = (++step % 2 == 0) ? 6.0 : 6.5;
        wave.paint (g);
    });
    look::skinIndex() = 0;
}

// The band body drawn the first way (every column, three glow strokes and a
// stroked outline on every paint), for comparison.
void strokedBody (benchmark::State& state, int skin, int w, int h)
{
    auto& wd = world();
    look::skinIndex() = skin;
    const auto track = wd.engine.trackOf (0);
    const auto norms = ui::waveNorms (track->analysis.wave);
    juce::Image image (juce::Image::RGB, w, h, false);
    juce::Graphics g (image);
    const double spp = 12.0 / w;
    std::int64_t shift = (std::int64_t) (90.0 / spp);
    timePaints (state, std::to_string (w) + "x" + std::to_string (h) + " band body stroked (reference)", 0, [&]
    {
        shift += 2;
        g.fillAll (look::pal().background);
        test::strokedBody (g, *track, norms, shift, spp, w, h, 0);
    });
    look::skinIndex() = 0;
}

void overviewPaint (benchmark::State& state, int skin)
{
    auto& wd = world();
    look::skinIndex() = skin;
    ui::Overview overview (wd.engine, 0);
    timeOnScreen (state, overview, 704, 16, "704x16 overview refresh and paint, 6-minute track", 0.1,
                  look::pal().background, [&]
    {
        wd.tick (0);
        overview.refresh();
    });
    look::skinIndex() = 0;
}

void overviewRebuild (benchmark::State& state, int skin)
{
    auto& wd = world();
    look::skinIndex() = skin;
    ui::Overview overview (wd.engine, 0);
    overview.setBounds (0, 0, 704, 16);
    overview.refresh();
    timePaints (state, "704x16 overview rebuild, 6-minute track", 2.0, [&] { overview.rebuild(); });
    look::skinIndex() = 0;
}

// Every second tick, as the deck panel refreshes it, over the panel's colour.
void platterPaint (benchmark::State& state, int skin)
{
    auto& wd = world();
    look::skinIndex() = skin;
    ui::Platter platter (wd.engine, 0);
    timeOnScreen (state, platter, 220, 220, "220x220 platter", 0.6, look::pal().panel, [&]
    {
        wd.tick (0);
        wd.tick (0);
        platter.refresh();
    });
    look::skinIndex() = 0;
}

} // namespace

BENCHMARK_CAPTURE (wavePaint, lane1416x56_dark, kDark, 1416, 56, true, 6.0, 2.0)->Iterations (400);
BENCHMARK_CAPTURE (wavePaint, lane1416x56_day, kDay, 1416, 56, true, 6.0, 2.0)->Iterations (400);
BENCHMARK_CAPTURE (wavePaint, lane1896x110_dark, kDark, 1896, 110, true, 6.0, 3.5)->Iterations (400);
BENCHMARK_CAPTURE (wavePaint, lane1896x110_day, kDay, 1896, 110, true, 6.0, 3.5)->Iterations (400);
BENCHMARK_CAPTURE (wavePaint, deck452x22_dark, kDark, 452, 22, false, 8.0, 0.6)->Iterations (400);
BENCHMARK_CAPTURE (wavePaint, deck452x22_day, kDay, 452, 22, false, 8.0, 0.6)->Iterations (400);
BENCHMARK_CAPTURE (waveRebuild, lane1416x56_dark, kDark, 1416, 56)->Iterations (40);
BENCHMARK_CAPTURE (waveRebuild, lane1896x110_dark, kDark, 1896, 110)->Iterations (40);
BENCHMARK_CAPTURE (strokedBody, lane1416x56_dark, kDark, 1416, 56)->Iterations (40);
BENCHMARK_CAPTURE (strokedBody, lane1416x56_day, kDay, 1416, 56)->Iterations (40);
BENCHMARK_CAPTURE (overviewPaint, dark, kDark)->Iterations (400);
BENCHMARK_CAPTURE (overviewPaint, day, kDay)->Iterations (400);
BENCHMARK_CAPTURE (overviewRebuild, dark, kDark)->Iterations (40);
BENCHMARK_CAPTURE (overviewRebuild, day, kDay)->Iterations (40);
BENCHMARK_CAPTURE (platterPaint, dark, kDark)->Iterations (400);
BENCHMARK_CAPTURE (platterPaint, day, kDay)->Iterations (400);
