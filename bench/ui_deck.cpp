#include "PeerPaint.h"
#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "ui/Cover.h"
#include "ui/DeckView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

namespace
{
using namespace corandel;

// JUCE stays up until the process ends, as in the browser benchmark: its
// shutdown from a static destructor, with the router's timer messages never
// dispatched (no message loop here), corrupted the heap now and then.
void guiUntilExit()
{
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;
    juce::ignoreUnused (gui);
}

// A deck panel with a playing track, its cover and tags, on an engine whose
// status the benchmark moves on as the audio thread would.
struct PlayingDeck
{
    explicit PlayingDeck (bool compact)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        folder.createDirectory();
        setAppSupportFolder (folder.getChildFile ("support"));
        auto track = std::make_shared<Track>();
        track->title = "NIGHT DRIVE";
        track->artist = "ARLO VENN";
        track->analysis.key = "A min";
        track->analysis.camelot = "8A";
        track->analysis.bpm = 126;
        track->analysis.firstBeat = 0.2;
        track->analysis.wave.resize (300 * 150);
        track->sampleRate = 48000;
        track->file = folder.getChildFile ("night drive.wav");
        track->file.create();
        writeCover (Library::artFile (track->file));
        engine.load (1, track, {});
        auto& s = status();
        s.loaded = true;
        s.audible = true;
        s.length = 300;
        s.gridBpm = 126;
        s.bpm = 126;
        s.firstBeat = 0.2;
        s.gridVersion = 1;
        view.tagsFor = [] (const juce::File&) { Tags t; t.colour = 3; t.energy = 4; return t; };
        view.compact = compact;
        view.setSize (compact ? 464 : 720, compact ? 226 : 560);
        view.refresh();
    }
    ~PlayingDeck()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        folder.deleteRecursively();
    }

    static void writeCover (const juce::File& file)
    {
        juce::Image art (juce::Image::RGB, Library::kArtSide, Library::kArtSide, true);
        juce::Graphics g (art);
        g.fillAll (juce::Colours::darkred);
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat().writeImageToStream (art, out);
    }

    DeckStatus& status() { return engine.decks[1].status; }
    void play (int tick)
    {
        status().position = 30.0 + 0.032 * tick;
        status().stamp = juce::Time::getMillisecondCounterHiRes();
    }

    look::LookAndFeel lf;
    juce::File folder = juce::File::createTempFile ("corandel-bench-deck");
    Engine engine;
    Router router { engine };
    ui::DeckView view { engine, router, 1 };
};

// A playing panel on a window of the display as the main window's timer
// runs it every 32 ms: its refresh, then the paint of what that refresh
// marked dirty (header, waves, platter, lit buttons) through the window's
// peer, parents included. Budget 0.5 ms for the header's part of it.
void headerRepaint (benchmark::State& state)
{
    guiUntilExit();
    if (! bench::haveDisplay())
    {
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    const bool compact = state.range (0) != 0;
    PlayingDeck deck (compact);
    bench::Desk desk (deck.view.getWidth(), deck.view.getHeight(), look::pal().background);
    desk.addAndMakeVisible (deck.view);
    desk.show();
    int tick = 0;
    bench::Frames frames, header;
    for (auto _ : state)
    {
        deck.play (tick++);
        const auto start = std::chrono::steady_clock::now();
        deck.view.refresh();
        const double refreshMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        frames.ms.push_back (refreshMs + desk.flush());
        // the header alone, as a refresh that moved only its texts leaves it
        deck.view.repaint (deck.view.headerArea);
        header.ms.push_back (desk.flush());
    }
    state.counters["refresh_paint_ms"] = frames.mean();
    state.counters["header_ms"] = header.mean();
    state.SetLabel (std::string (compact ? "compact wide" : "full") + ": refresh and paint " + frames.text()
                    + "; header repaint " + std::to_string (header.mean()) + " ms (budget 0.5 ms)");
    ui::clearCovers();
}
BENCHMARK (headerRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One refresh of a playing panel without its paint: toggles, texts, pads,
// the widgets' refresh and the repaint requests. Budget 0.1 ms a panel.
// The panel is on no screen, so a repaint request is only marked.
void refreshWithoutPaint (benchmark::State& state)
{
    guiUntilExit();
    PlayingDeck deck (false);
    int tick = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        // a SYNC moving the rate (the fader follows every tick) and a hot
        // cue set now and then (the pads relabel)
        deck.play (tick);
        deck.status().tempoPercent = 2.0 * std::sin (tick * 0.1);
        deck.status().hot[2] = (tick / 16) % 2 == 0 ? 40.0 : -1.0;
        ++tick;
        const auto start = std::chrono::steady_clock::now();
        deck.view.refresh();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    const double ms = seconds / (double) state.iterations() * 1000.0;
    state.counters["refresh_ms"] = ms;
    state.SetLabel ("refresh without paint " + std::to_string (ms) + " ms (budget 0.1 ms)");
    ui::clearCovers();
}
BENCHMARK (refreshWithoutPaint)->Unit (benchmark::kMillisecond);
} // namespace
