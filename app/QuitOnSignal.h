#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace corandel
{

// Turns SIGTERM and SIGINT into an orderly quit on the message thread, so a
// logout or a kill from a shell still saves the settings and the library.
class QuitOnSignal : private juce::Timer
{
public:
    explicit QuitOnSignal (std::function<void()> quit);
    ~QuitOnSignal() override;

private:
    void timerCallback() override;
    std::function<void()> onQuit;
};

} // namespace corandel
