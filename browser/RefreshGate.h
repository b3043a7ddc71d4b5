#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace corandel::ui
{

// Lets a burst of requests through at most once per interval: a request
// after a quiet interval runs at once, the rest of a burst runs once when
// the interval since the last run is over.
class RefreshGate
{
public:
    using Clock = std::function<double()>;   // milliseconds

    explicit RefreshGate (double intervalMs = 500.0,
                          Clock clockToUse = [] { return juce::Time::getMillisecondCounterHiRes(); })
        : interval (intervalMs), clock (std::move (clockToUse)) {}

    // A request arrived; true when it may run now (then call ran()).
    bool request()
    {
        waiting = true;
        return due();
    }

    bool due() const { return waiting && clock() - last >= interval; }
    bool pending() const { return waiting; }
    // Milliseconds until a pending request is due (0 when it is).
    int waitMs() const { return juce::jmax (0, (int) std::ceil (last + interval - clock())); }

    void ran()
    {
        waiting = false;
        last = clock();
    }

    double interval;
    Clock clock;

private:
    bool waiting = false;
    double last = -1.0e12;
};

// A timer that calls a function.
class CallbackTimer : public juce::Timer
{
public:
    void timerCallback() override
    {
        if (onTimer)
            onTimer();
    }
    std::function<void()> onTimer;
};

} // namespace corandel::ui
