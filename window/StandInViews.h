#pragma once

#include "library/Library.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corandel
{
class Engine;
class Router;

// Holds the place of a view that is not built yet: a labelled panel of the
// view's geometry. Each place has its own small class with the operations and
// callbacks the main window uses, so the real view replaces it one for one.
// The counters let the main window's schedule be checked.
class StandInView : public juce::Component
{
public:
    explicit StandInView (const juce::String& label);
    void paint (juce::Graphics&) override;

    void refresh() { ++refreshes; }
    int refreshes = 0;
};

} // namespace corandel
