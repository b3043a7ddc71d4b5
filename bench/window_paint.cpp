// The main window as the running program paints it: on a desktop window,
// one timer tick after another, each frame's dirty region painted through
// the window's peer. The tick is the message thread's work per 16 ms; its
// share of a core at 62.5 ticks a second is printed against the budgets.

#include "PeerPaint.h"
#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "ui/WaveTracks.h"
#include "window/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace corandel;

constexpr double kTickMs = 16.0;

// JUCE stays up until the process ends (see the deck benchmark).
void guiUntilExit()
{
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;
    juce::ignoreUnused (gui);
}

// A main window over its own engine, library and router, in a scratch
// application-support folder, shown on the display.
struct Frame
{
    explicit Frame (int deckCount)
    {
        guiUntilExit();
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        main = std::make_unique<MainComponent> (engine, library, router, devices, settings);
        main->setDecks (deckCount);
        main->setSize (1440, 920);
        main->say ("deck 1:  a track   124.0 BPM   8A min");
        main->stopTimer();   // the benchmark runs the ticks itself
        if (bench::haveDisplay())
        {
            desk.addAndMakeVisible (*main);
            desk.show();
        }
    }
    ~Frame()
    {
        main = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        setAppSupportFolder ({});
        root.deleteRecursively();
    }

    void load (int deck)
    {
        auto track = test::musicTrack (360, 122 + 2 * deck, 0.15);
        track->title = "TRACK " + juce::String (deck + 1);
        engine.load (deck, track, {});
        auto& s = engine.decks[(size_t) deck].status;
        s.loaded = true;
        s.length = 360;
        s.position = 60 + 10 * deck;
        s.gridBpm = track->analysis.bpm;
        s.bpm = track->analysis.bpm;
        s.firstBeat = track->analysis.firstBeat;
        s.cue = 58 + 10 * deck;
        s.hot[0] = 64 + 10 * deck;
        s.gridVersion = 1;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
    }

    // The audio thread's publication of a deck playing on by one tick.
    void play (int deck)
    {
        auto& s = engine.decks[(size_t) deck].status;
        s.audible = true;
        s.speed = 1;
        s.position = s.position.load() + kTickMs / 1000.0;
        s.stamp = juce::Time::getMillisecondCounterHiRes();
        engine.params.peak[deck] = (float) (0.3 + 0.5 * std::abs (std::sin (s.position.load() * 8.0)));
    }

    double flush() { return desk.flush(); }

    juce::File root = juce::File::createTempFile ("corandel-bench");
    look::LookAndFeel lookAndFeel;
    Engine engine;
    Library library;
    Router router { engine };
    juce::AudioDeviceManager devices;
    juce::PropertiesFile settings { root.getChildFile ("settings.xml"), {} };
    std::unique_ptr<MainComponent> main;
    // the top-level window the main component fills, as in the program
    bench::Desk desk { 1440, 920, juce::Colours::black };
};

// Ticks of the window: refresh and paint of each, decks 0 .. playing-1 playing.
void ticks (benchmark::State& state, int deckCount, int loaded, int playing, double budgetPercent)
{
    if (! bench::haveDisplay())
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    Frame frame (deckCount);
    for (int d = 0; d < loaded; ++d)
        frame.load (d);
    for (int i = 0; i < 30; ++i)   // the first tenth ticks and tiles out of the way
    {
        for (int d = 0; d < playing; ++d)
            frame.play (d);
        frame.main->timerCallback();
        frame.flush();
    }

    // by the schedule: lanes alone, lanes with the panels, every tenth tick
    bench::Frames tick, paint, lanes, panels, tenths;
    for (auto _ : state)
    {
        for (int d = 0; d < playing; ++d)
            frame.play (d);
        const auto start = std::chrono::steady_clock::now();
        frame.main->timerCallback();
        const double refreshMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        const double paintMs = frame.flush();
        paint.ms.push_back (paintMs);
        tick.ms.push_back (refreshMs + paintMs);
        const int t = frame.main->ticks;
        (t % 10 == 0 ? tenths : t % 2 == 0 ? panels : lanes).ms.push_back (refreshMs + paintMs);
    }
    const double share = tick.mean() / kTickMs * 100.0;
    state.counters["core_percent"] = share;
    state.counters["paint_p99_ms"] = paint.at (0.99);
    state.counters["paint_max_ms"] = paint.at (1.0);
    state.SetLabel (std::to_string (share) + " % of a core at 62.5 ticks/s (budget " + std::to_string (budgetPercent)
                    + " %); tick " + tick.text() + "; paint " + paint.text()
                    + (playing > 0 ? " (budget 8 ms at worst)" : "") + "; ticks of the lanes alone: mean "
                    + std::to_string (lanes.mean()) + " ms, with the panels " + std::to_string (panels.mean())
                    + " ms, every tenth " + std::to_string (tenths.mean()) + " ms");
}

// Nothing playing: two empty decks, four loaded decks. Four decks playing.
void BM_WindowTicksIdleEmpty (benchmark::State& s) { ticks (s, 2, 0, 0, 3.0); }
void BM_WindowTicksIdleLoaded (benchmark::State& s) { ticks (s, 4, 4, 0, 3.0); }
void BM_WindowTicksFourPlaying (benchmark::State& s) { ticks (s, 4, 4, 4, 20.0); }

// Four decks loaded, after one tick; none without a display (the state says so).
std::unique_ptr<Frame> fourLoadedDecks (benchmark::State& state)
{
    if (! bench::haveDisplay())
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return nullptr;
    }
    auto frame = std::make_unique<Frame> (4);
    for (int d = 0; d < 4; ++d)
        frame->load (d);
    frame->main->timerCallback();
    return frame;
}

// The whole window repainted at once (a skin change, a resize).
void BM_MainWindowPaint (benchmark::State& state)
{
    const auto loaded = fourLoadedDecks (state);
    if (loaded == nullptr)
        return;
    auto& frame = *loaded;
    bench::Frames paint;
    for (auto _ : state)
    {
        frame.main->repaint();
        paint.ms.push_back (frame.flush());
    }
    state.SetLabel ("1440x920, four decks: " + paint.text());
}

// A skin change as the SKIN menu makes it: the new colours applied, then the
// next frame painted, every cached layer drawn again in the new skin.
void BM_SkinChange (benchmark::State& state)
{
    const auto loaded = fourLoadedDecks (state);
    if (loaded == nullptr)
        return;
    auto& frame = *loaded;
    frame.flush();
    const int skins = (int) look::skins().size();
    const auto since = [] (auto start) {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    };
    bench::Frames change, after;
    int skin = 0;
    for (auto _ : state)
    {
        skin = (skin + 1) % skins;
        const auto start = std::chrono::steady_clock::now();
        frame.main->setSkin (skin);
        const double applyMs = since (start);
        change.ms.push_back (applyMs + frame.flush());
        // the ticks after it, in which the other lanes take the skin up
        for (int i = 0; i < 4; ++i)
        {
            const auto tick = std::chrono::steady_clock::now();
            frame.main->timerCallback();
            const double refreshMs = since (tick);
            after.ms.push_back (refreshMs + frame.flush());
        }
    }
    state.counters["change_max_ms"] = change.at (1.0);
    state.counters["after_max_ms"] = after.at (1.0);
    state.SetLabel ("1440x920, four decks, the skin applied and the next frame painted: " + change.text()
                    + "; each of the 4 ticks after: " + after.text() + " (a stall over 100 ms is noticed)");
}

// What the 10th tick repaints when the header moves: the lamp with the CPU
// reading, the status line and the MASTER box.
void BM_MainWindowHeaderRepaint (benchmark::State& state)
{
    if (! bench::haveDisplay())
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    Frame frame (2);
    auto& m = *frame.main;
    bench::Frames paint;
    for (auto _ : state)
    {
        for (auto area : { m.midiLampArea.withLeft (m.midiLampArea.getX() - 60), m.statusArea, m.masterArea })
            m.repaint (area);
        paint.ms.push_back (frame.flush());
    }
    state.SetLabel ("header areas: " + paint.text());
}

BENCHMARK (BM_WindowTicksIdleEmpty)->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WindowTicksIdleLoaded)->Iterations (300)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WindowTicksFourPlaying)->Iterations (600)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainWindowPaint)->Iterations (40)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SkinChange)->Iterations (24)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainWindowHeaderRepaint)->Iterations (300)->Unit (benchmark::kMillisecond);

} // namespace
