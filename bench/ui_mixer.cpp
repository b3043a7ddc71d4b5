#include "PeerPaint.h"
#include "engine/Engine.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "ui/MixerView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
using namespace corandel;

// One refresh of the mixer panel as the main window's timer runs it, plus
// the paint of what that refresh marks (meters, the LIMIT readout, the
// valve in TUBO, a knob a controller is turning) through the peer of a
// window on the display. Budget 0.5 ms.
void refreshAndRepaint (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    static look::LookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);

    const int decks = (int) state.range (0);
    const int type = (int) state.range (1);
    Engine engine;
    auto& p = engine.params;
    p.mixerType = type;
    ui::MixerView view (engine);
    view.setBounds (0, 0, decks == 4 ? 472 : 354, decks == 4 ? 481 : 520);
    view.setDecks (decks);
    if (! bench::haveDisplay())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        state.SkipWithError ("needs a display: run under xvfb-run -a");
        return;
    }
    bench::Desk desk (view.getWidth(), view.getHeight(), look::pal().background);
    desk.addAndMakeVisible (view);
    desk.show();

    int tick = 0;
    double seconds = 0;
    for (auto _ : state)
    {
        // the audio thread's meters and a controller's EQ turn
        const float beat = (tick % 16) < 2 ? 0.9f : 0.3f;
        for (int c = 0; c < 4; ++c)
            p.peak[c] = beat * (0.5f + 0.1f * (float) c);
        p.masterPeak[0] = beat;
        p.masterPeak[1] = beat * 0.95f;
        p.gainReduction = beat > 0.5f ? 1.8f : 0.0f;
        p.driveGlow = beat;
        p.channels[0].hi = 0.3f + 0.001f * (float) (tick % 100);
        ++tick;

        // what the refresh marked is painted through the window's peer
        const auto start = std::chrono::steady_clock::now();
        view.refresh();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        seconds += desk.flush() / 1000.0;
    }
    const double ms = seconds / (double) state.iterations() * 1000.0;
    state.counters["refresh_repaint_ms"] = ms;
    state.SetLabel (std::to_string (decks) + " decks, " + mixerTypeName (type)
                    + ": refresh plus repaint " + std::to_string (ms) + " ms (budget 0.5 ms)");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (refreshAndRepaint)->Args ({ 2, 0 })->Args ({ 4, 0 })->Args ({ 4, 1 })->Args ({ 4, 2 })
    ->Unit (benchmark::kMillisecond);
} // namespace
