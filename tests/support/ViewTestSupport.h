#pragma once

#include "engine/Command.h"
#include "engine/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace corandel::test
{

// The component and its children painted off-screen into a cleared ARGB
// image of its size; needs no display.
juce::Image renderOffscreen (juce::Component& c, float scale = 1.0f);

// A PNG in build/pictures (beside the test binary) for a person to look at.
void keepPicture (const juce::Image& image, const juce::String& name);

// Every command the views sent and the audio thread has not taken, in order;
// the queue is empty afterwards.
std::vector<Command> takeCommands (Engine& engine);

// A mouse event on c at pos (component coordinates), the button having gone
// down at down, with the given modifiers.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> pos, juce::Point<float> down,
                          juce::ModifierKeys mods = {});

// Wheel details as JUCE hands them over (not reversed, not smooth, not inertial).
juce::MouseWheelDetails wheel (float deltaX, float deltaY);

// Every repaint asked of a component or of anything inside it, in its own
// coordinates (the component made visible); it needs no display and no
// window. The component owns the log: logRepaints makes it.
class RepaintLog : public juce::CachedComponentImage
{
public:
    explicit RepaintLog (juce::Component& top) : owner (top) {}

    juce::RectangleList<int> areas;
    int count = 0;
    void clear() { areas.clear(); count = 0; }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override {}

private:
    juce::Component& owner;
};

RepaintLog& logRepaints (juce::Component& top);

} // namespace corandel::test
