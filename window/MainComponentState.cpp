// The mixer, the key locks, the decks' tracks and the DIG window across runs.

#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "window/DigWindow.h"
#include "window/UiState.h"

namespace corandel
{
// Carries the window's state from one run to the next through settings. saveState collects the
// four decks into one UiState::Decks value and writes it as text together with the engine
// parameters; restoreState parses that text and turns it into keyLock commands and loadTrack
// calls. Without a DIG window its two settings keep what was last written.
void MainComponent::saveState()
{
    if (digWindow != nullptr)
    {
        settings.setValue (UiState::digWindow, digWindow->getWindowStateAsString());
        settings.setValue (UiState::digOpen, digWindow->isVisible());
    }

    UiState::Decks saved;
    for (int d = 0; d < 4; ++d)
    {
        const auto& status = engine.decks[(size_t) d].status;
        auto& deck = saved[(size_t) d];
        deck.keyLock = status.keyLock.load();
        if (const auto track = engine.trackOf (d))
        {
            deck.file = track->file;
            // the playhead is this track's only once the deck shows it
            deck.at = engine.publishedTrack (d) == track ? status.position.load() : 0.0;
            keepCues (d);
        }
    }
    settings.setValue (UiState::set, UiState::write (engine.params, saved));
    settings.setValue (UiState::folders, library.folders.joinIntoString ("\n"));
    settings.saveIfNeeded();
}

void MainComponent::restoreState()
{
    if (settings.getBoolValue (UiState::digOpen, false))
    {
        // Opening waits for the message loop, after this method has returned; MainComponent may be
        // gone by then, hence the SafePointer.
        juce::Component::SafePointer<MainComponent> safe (this);
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr)
                safe->showDig (true);
        });
    }

    UiState::Decks saved;
    if (! UiState::read (settings.getValue (UiState::set), engine.params, saved))
        return;
    for (int d = 0; d < 4; ++d)
    {
        const auto& deck = saved[(size_t) d];
        // Sent for a deck without a file too, so an off state is restored as well as an on state.
        engine.send (Command::make (Cmd::keyLock, d, deck.keyLock ? 1.0 : 0.0));
        if (deck.file.existsAsFile())
            loadTrack (deck.file, d, false, deck.at, true);
    }
}

} // namespace corandel
