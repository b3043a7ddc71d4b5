/*
 * Spreads the window's periodic work over a tick count, so the lanes move at the full timer rate
 * while browsers, header and saving run less often. Header texts are derived from engine values
 * and pushed into the buttons, and the painted areas beside them are redrawn on the same tick. The
 * count also sets the blink of the four-deck button.
 */
#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "ui/TimeText.h"
#include "window/DigWindow.h"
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

    if (ticks % 2 == 0)
    {
        for (int i = 0; i < deckCount; ++i)
            decks[(size_t) i]->refresh();
        mixer.refresh();
        // The cues are sampled here, so two moves of one cue between two calls merge into one undo
        // step.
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
        // The lamp, the status line's ageing, the MASTER box and the CPU
        // reading beside the lamp follow the engine without events of their own.
        repaint (midiLampArea.withLeft (midiLampArea.getX() - 60));
        repaint (statusArea);
        repaint (masterArea);
        if (timing::wanted())
        {
            auto* device = deviceManager.getCurrentAudioDevice();
            // With no open device both figures go out as zero.
            timing::device (device != nullptr ? device->getCurrentSampleRate() : 0.0,
                            device != nullptr ? device->getXRunCount() : 0);
        }
    }

    if (ticks % 30 == 0)
        engine.freeReleased();
    // Saving during the run limits what an abrupt end can lose to about the last 600 ticks.
    if (ticks % 600 == 0)
        saveState();
}

void MainComponent::refreshHeaderTexts()
{
    watchRecording();
    const bool recording = engine.recording.load();
    recButton.setToggleState (recording, juce::dontSendNotification);
    // 96000 samples at 48000 read as 2 seconds; the floor of 1.0 covers a rate of zero.
    const double seconds = (double) engine.recordedSamples.load() / std::max (engine.deviceRate.load(), 1.0);
    recButton.setButtonText (recording ? "REC  " + ui::timeText (std::max (seconds, 0.0), false) : juce::String ("REC"));

    refreshFourDecks();

    const auto ports = router.ports().size();
    controllersButton.setButtonText (
        ports == 0 ? juce::String ("CONTROLLERS") : "CONTROLLERS  " + juce::String ((int) ports));
}

void MainComponent::refreshFourDecks()
{
    bool hidden = false, lit = true;
    if (deckCount == 2)
    {
        hidden = engine.decks[2].status.audible.load() || engine.decks[3].status.audible.load();
        // The quotient changes every 30 ticks, so a full blink takes 60.
        lit = hidden && (ticks / 30) % 2 == 0;
    }
    fourDecksButton.setToggleState (lit, juce::dontSendNotification);
    // The tooltip is set when the state flips, not at every refresh.
    if (hidden != hiddenDecksPlaying)
    {
        hiddenDecksPlaying = hidden;
        fourDecksButton.setTooltip (hidden ? kHiddenDecksTip : kFourDecksTip);
    }
}

} // namespace corandel
