#pragma once

// Views painted as the live window paints them: on a desktop window, the
// region their refreshes marked dirty is painted through the window's peer
// into its image (parents included, clipped to the frame's real dirty
// rectangles) and put on the screen. Needs a display: run under xvfb-run -a.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The Linux message loop's own pump.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace corandel::bench
{
inline bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// Lets the window system's answers in: the exposures of a new window and
// the completion of the last frame's shared-memory copy, without which the
// peer does not paint the next frame.
inline void settle (int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
}

// Puts a top-level component on the display and lets its first exposures by.
inline void showOnDesktop (juce::Component& c)
{
    c.addToDesktop (0);
    c.setVisible (true);
    for (int i = 0; i < 20; ++i)
        settle();
}

// Paints what is dirty in the window of c now and puts it on the screen;
// the milliseconds it took.
inline double paintDirty (juce::Component& c)
{
    const auto start = std::chrono::steady_clock::now();
    if (auto* peer = c.getPeer())
        peer->performAnyPendingRepaintsNow();
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    settle (1);
    return ms;
}

// An opaque window ground, as the main window's background, holding views.
class Desk : public juce::Component
{
public:
    Desk (int w, int h, juce::Colour groundIn) : ground (groundIn)
    {
        setOpaque (true);
        setSize (w, h);
    }
    ~Desk() override { removeFromDesktop(); }

    void show()
    {
        showOnDesktop (*this);
        flush();
    }
    double flush() { return paintDirty (*this); }
    void paint (juce::Graphics& g) override { g.fillAll (ground); }

    juce::Colour ground;
};

// Milliseconds of many frames: mean, median, 99th percentile and slowest.
struct Frames
{
    std::vector<double> ms;

    double mean() const
    {
        double sum = 0;
        for (double x : ms)
            sum += x;
        return ms.empty() ? 0 : sum / (double) ms.size();
    }
    double at (double fraction) const
    {
        if (ms.empty())
            return 0;
        auto sorted = ms;
        std::sort (sorted.begin(), sorted.end());
        return sorted[std::min (sorted.size() - 1, (size_t) (fraction * (double) sorted.size()))];
    }
    std::string text() const
    {
        return "mean " + std::to_string (mean()) + " ms, median " + std::to_string (at (0.5)) + " ms, p99 "
               + std::to_string (at (0.99)) + " ms, slowest " + std::to_string (at (1.0)) + " ms";
    }
};
} // namespace corandel::bench
