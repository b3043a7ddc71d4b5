// The mixer, the key locks, the decks' tracks and the DIG window across runs.

#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "window/DigWindow.h"
#include "window/UiState.h"

namespace corandel
{
namespace
{
TrackMemory memoryOf (const DeckStatus& s)
{
    TrackMemory memory;
    memory.cue = s.cue.load();
    for (int i = 0; i < 8; ++i)
        memory.hot[i] = s.hot[i].load();
    return memory;
}
} // namespace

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
            deck.at = status.position.load();
            Library::writeMemory (track->file, memoryOf (status));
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
        engine.send (Command::make (Cmd::keyLock, d, deck.keyLock ? 1.0 : 0.0));
        if (deck.file.existsAsFile())
            restoreDeck (d, deck.file, deck.at);
    }
}

// A restore is no user load: nothing said, no undo step, no cue points
// stored. It gives way to whatever happened on the deck while it decoded:
// a deck that plays or holds a track (a newer load) is left as it is.
void MainComponent::restoreDeck (int deck, const juce::File& file, double at)
{
    auto& panel = *decks[(size_t) deck];
    const auto name = file.getFileNameWithoutExtension();
    panel.loading = name;
    panel.repaint();
    juce::Component::SafePointer<MainComponent> safe (this);
    library.load (file, [safe, deck, name, at] (std::shared_ptr<const Track> track, TrackMemory memory, juce::String) {
        if (safe == nullptr)
            return;
        auto& view = *safe->decks[(size_t) deck];
        if (view.loading == name)
        {
            view.loading = {};
            view.repaint();
        }
        auto& engine = safe->engine;
        if (track == nullptr || engine.decks[(size_t) deck].status.audible.load() || engine.trackOf (deck) != nullptr)
            return;
        engine.load (deck, std::move (track), memory);
        engine.send (Command::make (Cmd::seek, deck, at));
    });
}

} // namespace corandel
