// The DIG window and the headphone preview its browser asks for.

#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "look/Palette.h"
#include "window/DigWindow.h"
#include "window/UiState.h"

namespace corandel
{

// Only the DIG browser previews in the headphones.
void MainComponent::wirePreview()
{
    digBrowser.onListen = [this] (const juce::File& file, double at) { listenTo (file, at); };
    digBrowser.onStopListen = [this] {
        listening = {};
        engine.listening = false;
    };
    digBrowser.listenPosition = [this] { return engine.listening.load() ? engine.listenFraction.load() : -1.0; };
    digBrowser.listenFile = [this] { return engine.listenTrack != nullptr ? engine.listenTrack->file : juce::File(); };
}

void MainComponent::listenTo (const juce::File& file, double startFraction)
{
    // Linux file names differ by case, so the paths are compared as they are
    const auto path = file.getFullPathName();
    if (auto heard = engine.listenTrack; heard != nullptr && heard->file == file)
    {
        // a seek is the newest request too: a load still under way is dropped
        listening = path;
        library.dropPreviews();
        engine.listen (heard, startFraction);
        return;
    }
    if (engine.outputLayout.load() <= 3 && ! engine.params.split.load())
        say ("LISTEN plays in the headphones: this sound card has only 2 outs, so turn on SPLIT (master left, "
             "headphones right)");
    listening = path;
    juce::Component::SafePointer<MainComponent> safe (this);
    library.loadPreview (file, [safe, path, startFraction] (std::shared_ptr<const Track> track, TrackMemory,
                                                             juce::String error) {
        if (safe == nullptr)
            return;
        if (track == nullptr)
        {
            if (safe->listening == path)
                safe->say (error);
            return;
        }
        // asked for another file meanwhile, or stopped, or DIG closed: dropped
        if (safe->listening == path)
            safe->engine.listen (std::move (track), startFraction);
    });
}

// Stops the preview and drops one still loading, so it never starts later.
void MainComponent::stopPreview()
{
    listening = {};
    library.dropPreviews();
    engine.listening = false;
}

// Closing DIG, by the button, Esc or the window's own close, also drops a
// preview still loading, so it can never start after the window went.
void MainComponent::showDig (bool on)
{
    if (! on)
    {
        if (digWindow != nullptr)
        {
            stopPreview();
            settings.setValue (UiState::digWindow, digWindow->getWindowStateAsString());
            digWindow->setVisible (false);
        }
        digButton.setToggleState (false, juce::dontSendNotification);
        return;
    }
    if (digWindow == nullptr)
    {
        digWindow = std::make_unique<DigWindow> (digBrowser);
        digWindow->onClose = [this] { showDig (false); };
        digWindow->onEscape = [this] {
            if (! engine.listening.load())
                return false;
            stopPreview();
            return true;
        };
        const auto saved = settings.getValue (UiState::digWindow);
        if (saved.isEmpty() || ! digWindow->restoreWindowStateFromString (saved))
        {
            const auto* display = digDisplay (*this);
            const auto size = digWindowSize (display != nullptr ? display->userArea : juce::Rectangle<int>());
            digWindow->centreWithSize (size.x, size.y);
        }
    }
    digBrowser.setDecks (deckCount);
    digBrowser.refreshList();
    digWindow->setVisible (true);
    digWindow->toFront (true);
    // the table, so that UP / DOWN and RETURN work as the hint promises
    // (SPACE goes on from it to the browser)
    if (digBrowser.table.isShowing())
        digBrowser.table.grabKeyboardFocus();
    say ("DIG: SPACE listens in the headphones, UP / DOWN the next one, RETURN loads it.  Esc or DIG again closes it");
    digButton.setToggleState (true, juce::dontSendNotification);
}

void MainComponent::toggleDig()
{
    showDig (digWindow == nullptr || ! digWindow->isVisible());
}

} // namespace corandel
