#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corandel
{

// What the main window's geometry depends on.
struct MainLayoutInput
{
    int width = 1440;
    int height = 920;
    int deckCount = 2;
    bool sideBrowsers = false;
    bool controllersShown = false;
    int laneHeight = 64;       // of one lane in the current arrangement
    int statusMinimum = 0;     // narrower than this, the status line gets a row of its own
};

// Every rectangle of the main window, in its own coordinates. Pure, so the
// layout can be checked as a table without building a window.
struct MainLayout
{
    static constexpr int kHeader = 46;
    static constexpr int kStatusRow = 22;
    static constexpr int kControllersWidth = 440;

    int headerHeight = 0;
    juce::Rectangle<int> wordmark, status, midiLamp, master;
    juce::Rectangle<int> thanksButton, audioButton, controllersButton, recButton;
    juce::Rectangle<int> fourDecksButton, twoDecksButton, sideBrowsersButton, digButton, skinButton;
    juce::Rectangle<int> controllers, browser, rightBrowser, mixer, laneSplitter;
    std::array<juce::Rectangle<int>, 4> lanes {};
    std::array<juce::Rectangle<int>, 4> decks {};
    std::array<bool, 4> deckPlaced {};   // hidden decks keep the bounds they had
    bool compact = false;
};

MainLayout layoutMain (const MainLayoutInput& in);

} // namespace corandel
