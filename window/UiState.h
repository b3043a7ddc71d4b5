#pragma once

#include "engine/MixerParams.h"

#include <juce_core/juce_core.h>

#include <array>

namespace corandel
{

// The main window's keys in the settings file, and the "set" object that
// keeps the mixer, the key locks and the decks' tracks across runs.
struct UiState
{
    static constexpr const char* digWindow = "digWindow";
    static constexpr const char* digOpen = "digOpen";
    static constexpr const char* folders = "folders";
    static constexpr const char* set = "set";

    // One deck as saved: its key lock and, with a track, its file and playhead.
    struct Deck
    {
        bool keyLock = false;
        juce::File file;   // none: no track, nothing to reload
        double at = 0;     // seconds
    };
    using Decks = std::array<Deck, 4>;

    // The "set" object as multi-line JSON, its keys in the saved order.
    static juce::String write (const MixerParams& mixer, const Decks& decks);

    // Reads a "set" text into the mixer and the decks. The text is outside
    // input: every value is clamped to its control's range, a value missing,
    // of another type or not finite takes its default, and a deck file must
    // be an absolute path. False (nothing changed) when it is not an object.
    static bool read (const juce::String& text, MixerParams& mixer, Decks& decks);
};

} // namespace corandel
