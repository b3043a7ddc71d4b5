#include "engine/Engine.h"
#include "look/LookAndFeel.h"
#include "ui/MixerView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
using namespace corandel;

// One refresh of the mixer panel as the main window's timer runs it, plus
// the paint of what that refresh marks: the six meters, the LIMIT readout,
// the valve in TUBO, and a knob a controller is turning. Budget 0.5 ms.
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
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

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

        const auto start = std::chrono::steady_clock::now();
        view.refresh();
        juce::RectangleList<int> dirty;
        for (int c = 0; c < decks; ++c)
            dirty.add (view.channels[(size_t) c]->meter.getBounds());
        dirty.add (view.meterL.getBounds());
        dirty.add (view.meterR.getBounds());
        dirty.add (view.limitArea);
        dirty.add (view.tubeArea.isEmpty() ? view.tubeArea : view.tubeArea.expanded (ui::MixerView::kValveGlowReach));
        dirty.add (view.channels[0]->hi.getBounds());
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty);
            view.paintEntireComponent (g, false);
        }
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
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
