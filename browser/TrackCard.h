#pragma once

#include "library/Library.h"

#include <juce_graphics/juce_graphics.h>

namespace corandel::ui
{

// The card's tempo: one decimal, or "--" without one.
juce::String cardTempo (const Entry& e);

// Genre (the user's first), album, year, label and length, those there,
// joined by "  /  ".
juce::String cardDetails (const Entry& e);

// How the track sits against the reference deck: "VS DECK 2  KEY +1  -1.6%".
// `mixes` (the line takes the deck's colour) when the keys mix and the tempo
// is within 6 %. Empty without a reference deck.
struct CardComparison
{
    juce::String text;
    bool mixes = false;
};
CardComparison cardComparison (const Entry& e, int refDeck, double refBpm, const juce::String& refCamelot);

} // namespace corandel::ui
