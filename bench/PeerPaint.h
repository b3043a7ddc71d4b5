#pragma once

// Views painted as the live window paints them: on a desktop window, the
// region their refreshes marked dirty is painted through the window's peer
// into its image (parents included, clipped to the frame's real dirty
// rectangles) and put on the screen. Needs a display: run under xvfb-run -a.

#include "support/QuietX.h"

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
using test::haveDisplay;

// Lets the window system's answers in: the exposures of a new window and
// the completion of the last frame's shared-memory copy. The peer takes
// that completion only on its vertical-blank timer and paints no frame
// before it has, so this pumps messages over more than one such period.
inline void settle (double ms = 25.0)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() < ms)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        // the timer thread's messages may wait behind the window's events
        juce::Timer::callPendingTimersSynchronously();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

// Puts a top-level component on the display and lets its first exposures by.
inline void showOnDesktop (juce::Component& c)
{
    test::quietXErrors();
    c.addToDesktop (0);
    c.setVisible (true);
    settle (300.0);
}

// Paints what is dirty in the window of c now and puts it on the screen;
// the milliseconds it took.
inline double paintDirty (juce::Component& c)
{
    const auto start = std::chrono::steady_clock::now();
    if (auto* peer = c.getPeer())
        peer->performAnyPendingRepaintsNow();
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    settle();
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
