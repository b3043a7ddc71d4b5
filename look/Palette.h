#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace corandel::look
{
// One skin: every colour the interface draws with. A plain aggregate so the
// skin table reads as data.
struct Palette
{
    const char* name;   // UTF-8 capitals
    const char* mood;   // UTF-8, one line for the SKIN menu

    juce::Colour background, panel, raised, edge, rule, dim, text;
    juce::Colour deck1, deck2, deck3, deck4;
    juce::Colour hot, alarm, bright;
    juce::Colour waveLow, waveMid, waveHigh;   // alpha 0 = unset, derived from deck and text

    float fill;   // base opacity of the waveform bodies
    float glow;   // strength of glows; 0 draws none
    bool light;   // the day skin

    // Secondary text that stays readable (contrast 3) on this palette's panel.
    juce::Colour quiet() const noexcept;

    // Track-tag colours 0..8, the same in every skin; out-of-range indices clamp.
    static juce::Colour tagColour (int colour) noexcept;
    static juce::String tagColourName (int colour);
};

// The six skins, built once on first use; references stay valid for the run.
std::vector<Palette>& skins();
std::vector<Palette> makeSkins();

int& skinIndex();        // the current skin; only the main window writes it
int& skinGeneration();   // counts skin changes; caches redraw when it moves

// The current skin (index clamped).
const Palette& pal();

// Index of the skin whose name equals name exactly, else -1.
int skinNamed (const juce::String& name);
juce::String skinName (int index);

inline juce::Colour deckColour (int deck)
{
    const auto& p = pal();
    const juce::Colour decks[] { p.deck1, p.deck2, p.deck3, p.deck4 };
    return decks[std::clamp (deck, 0, 3)];
}
} // namespace corandel::look
