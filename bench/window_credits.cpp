#include "look/LookAndFeel.h"
#include "window/ThanksPage.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// One frame of the credits page at 1440 x 920 as its timer repaints it: the
// whole page, the light having moved, every line faded in. Budget 10 ms.
void creditsFrame (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    static corandel::look::LookAndFeel lf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lf);

    tarn::thanks::Page page ("TARN VARGENTO");
    page.setBounds (0, 0, 1440, 920);
    page.time = 3.5f;
    juce::Image image (juce::Image::RGB, 1440, 920, false);

    double seconds = 0;
    for (auto _ : state)
    {
        page.time += 0.066f;
        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
        }
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = 1000.0 * seconds / (double) state.iterations();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (creditsFrame)->Unit (benchmark::kMillisecond);
} // namespace
