#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "window/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace corandel;

// A main window over its own engine, library and router, in a scratch
// application-support folder.
struct Frame
{
    Frame()
    {
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        main = std::make_unique<MainComponent> (engine, library, router, devices, settings);
        engine.masterDeck = 0;
        engine.decks[0].status.bpm = 124.0;
        main->say ("deck 1:  a track   124.0 BPM   8A min");
    }
    ~Frame()
    {
        main = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        setAppSupportFolder ({});
        root.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File root = juce::File::createTempFile ("corandel-bench");
    look::LookAndFeel lookAndFeel;
    Engine engine;
    Library library;
    Router router { engine };
    juce::AudioDeviceManager devices;
    juce::PropertiesFile settings { root.getChildFile ("settings.xml"), {} };
    std::unique_ptr<MainComponent> main;
};

void paintArea (benchmark::State& state, bool headerOnly)
{
    Frame frame;
    auto& m = *frame.main;
    juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (headerOnly)
        {
            // what the 10th tick repaints: lamp with CPU reading, status line, MASTER box
            for (auto area : { m.midiLampArea.withLeft (m.midiLampArea.getX() - 60), m.statusArea, m.masterArea })
            {
                juce::Graphics::ScopedSaveState keep (g);
                g.reduceClipRegion (area);
                m.paint (g);
            }
        }
        else
        {
            m.paintEntireComponent (g, true);
        }
    }
}

// The whole 1440 x 920 window with its stand-in views, in milliseconds per paint.
void BM_MainWindowPaint (benchmark::State& state) { paintArea (state, false); }
// The header areas the timer repaints every 160 ms.
void BM_MainWindowHeaderRepaint (benchmark::State& state) { paintArea (state, true); }

BENCHMARK (BM_MainWindowPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MainWindowHeaderRepaint)->Unit (benchmark::kMillisecond);

} // namespace
