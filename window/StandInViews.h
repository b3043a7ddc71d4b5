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

class StandInBrowser : public StandInView
{
public:
    StandInBrowser (Library&, Engine&);
    void setSide (int s);
    void setDig (bool on);
    void setDecks (int count) { deckCount = count; }
    void refreshList() { ++listRebuilds; }
    void moveSelection (int) {}

    int side = -1;   // -1 all decks, 0 decks 1 + 3, 1 decks 2 + 4
    bool dig = false;
    int deckCount = 2;
    int listRebuilds = 0;

    std::function<void()> onActivated;
    std::function<void (const juce::String&)> onSay;
    std::function<void (const juce::File&, int deck, bool shift)> onLoad;
    std::function<void()> onFoldersChanged;
    std::function<void (int crate)> onRemoveCrate;
    std::function<void (const juce::String& name, std::function<void()> undo, std::function<void()> redo)> onStep;
    std::function<void (const juce::File&, double startFraction)> onListen;
    std::function<void()> onStopListen;
    std::function<double()> listenPosition;
    std::function<juce::File()> listenFile;
};

} // namespace corandel
