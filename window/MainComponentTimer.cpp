/*
 * Drives the window from one timer by dividing a tick counter: lanes on every tick, deck panels
 * and cue watching on every second, browsers and header on every tenth, releases and saving at
 * longer intervals. Header texts are set first, then repaintHeaderAreas compares what an area
 * would show with what it showed last. The same counter times the blinking of the four-deck
 * button, so a change of timer rate changes the blink too.
 */
#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "look/Palette.h"
#include "ui/TimeText.h"
#include "window/DigWindow.h"
#include "window/LayoutLine.h"
#include "window/TimingLine.h"

#include <cmath>

namespace corandel
{
void MainComponent::timerCallback()
{
    timing::tick();
    ++ticks;
    for (int i = 0; i < deckCount; ++i)
        waves[(size_t) i]->refresh();

    // The groups nest: 2, 10 and 30 divide 600, so tick 600 runs all of them, with the save last.
    if (ticks % 2 == 0)
    {
        for (int i = 0; i < deckCount; ++i)
            decks[(size_t) i]->refresh();
        mixer.refresh();
        watchCues();
    }

    if (ticks % 10 == 0)
    {
        browser.refresh();
        if (sideBrowsers)
            rightBrowser.refresh();
        if (digWindow != nullptr && digWindow->isVisible())
            digBrowser.refresh();
        refreshHeaderTexts();
        // Comes before repaintHeaderAreas, so a status text changed here is compared in the same
        // pass.
        for (const auto& failure : library.writeFailures())
            say (failure);
        repaintHeaderAreas();
        if (timing::wanted())
            printStates();
        layout::printIfChanged();
    }

    if (ticks % 30 == 0)
        engine.freeReleased();
    if (ticks % 600 == 0)
        saveState();
}

void MainComponent::printStates()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    timing::state ("device", device == nullptr ? juce::String ("none")
                                               : juce::String (device->getCurrentSampleRate()) + " "
                                                     + juce::String (device->getXRunCount()));
    timing::state ("library", juce::String ((int) library.entries.size()) + " " + juce::String ((int) library.scanning.load())
                                  + " " + juce::String (library.toAnalyse.load()));
    juce::String decksText;
    // A deck gives two digits, loaded then audible: 10 is a loaded deck that is not sounding. The
    // trim below drops the last space.
    for (const auto& deck : engine.decks)
        decksText << (int) deck.status.loaded.load() << (int) deck.status.audible.load() << " ";
    timing::state ("decks", decksText.trim());
    // The audio thread moves the fraction: a moving one says the preview plays.
    timing::state ("preview", juce::String ((int) engine.listening.load()) + " " + juce::String (engine.listenFraction.load(), 4));
    timing::state ("recording", juce::String ((int) engine.recording.load()) + " " + juce::String (engine.lostSamples.load()));
}

// The lamp, the status line's ageing, the MASTER box and the CPU reading
// beside the lamp follow the engine without events of their own: each area
// is repainted when what it would draw differs from what it drew.
void MainComponent::repaintHeaderAreas()
{
    // Part of all three keys, so a new skin repaints the areas even when their texts and values
    // are the same.
    const auto skin = look::skinGeneration();
    // withLeft moves the left edge and keeps the right one, so the area grows by 60 pixels to take
    // in the CPU reading.
    if (lampDrawn.moved ({ midiLampLit(), ui::textKey (cpuReading()), skin }))
        repaint (midiLampArea.withLeft (midiLampArea.getX() - 60));
    if (statusDrawn.moved ({ ui::textKey (statusText()), ui::colourKey (statusColour()), skin }))
        repaint (statusArea);
    if (masterDrawn.moved ({ engine.masterDeck.load(), ui::textKey (masterLabel()), ui::textKey (masterReading()), skin }))
        repaint (masterArea);
}

void MainComponent::refreshHeaderTexts()
{
    watchRecording();
    const bool recording = engine.recording.load();
    recButton.setToggleState (recording, juce::dontSendNotification);
    // The floor of 1.0 keeps a device rate of zero out of the division; 441000 samples at 44100
    // give 10 seconds.
    const double seconds = (double) engine.recordedSamples.load() / std::max (engine.deviceRate.load(), 1.0);
    recButton.setButtonText (recording ? "REC  " + ui::timeText (std::max (seconds, 0.0), false) : juce::String ("REC"));

    refreshFourDecks();

    const auto ports = router.ports().size();
    controllersButton.setButtonText (
        ports == 0 ? juce::String ("CONTROLLERS") : "CONTROLLERS  " + juce::String ((int) ports));
}

void MainComponent::refreshFourDecks()
{
    // With four decks shown the button stays lit. With two it is dark unless deck 2 or 3, counted
    // from zero, is audible; then it blinks: ticks / 30 is 2 at tick 60, lit, and 3 at tick 90,
    // dark.
    bool hidden = false, lit = true;
    if (deckCount == 2)
    {
        hidden = engine.decks[2].status.audible.load() || engine.decks[3].status.audible.load();
        lit = hidden && (ticks / 30) % 2 == 0;
    }
    fourDecksButton.setToggleState (lit, juce::dontSendNotification);
    if (hidden != hiddenDecksPlaying)
    {
        hiddenDecksPlaying = hidden;
        fourDecksButton.setTooltip (hidden ? kHiddenDecksTip : kFourDecksTip);
    }
}

} // namespace corandel
