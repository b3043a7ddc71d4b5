#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace corandel::ui
{
// The four arrangements of a deck panel.
enum class DeckLayoutKind { full, compactWide, compactNarrow, compactNarrowTall };

DeckLayoutKind deckLayoutKind (bool compact, int width, int height);

// Where every child of a deck panel goes, and the three areas the panel
// draws itself. The tempo column sits on the deck's outer side: the left
// for decks 1 and 3, the right for decks 2 and 4.
struct DeckLayout
{
    using R = juce::Rectangle<int>;

    DeckLayoutKind kind = DeckLayoutKind::full;
    R header, gain, on, wave, overview;
    R range, tempo, nudgeDown, nudgeUp, tempoText;
    R platter;
    R quantize, vinyl, keyLock, tap;
    R master, sync, cue, play;
    std::array<R, 4> modes {};
    std::array<R, 8> pads {};
    std::array<R, 6> loops {};       // IN, OUT, 1/2, 4 BEATS, x2, RELOOP
    R gridLabel;
    std::array<R, 4> grid {};        // <, >, /2, x2
    R snap;
    bool shortMaster = false;        // MASTER reads "MST"
    bool shortSync = false;          // SYNC gets its short follow text
};

// A pure function of the deck, the compact flag and the panel's size; no
// rectangle ever has a negative size.
DeckLayout layoutDeck (int deck, bool compact, int width, int height);

// One text of the deck header as it is drawn: its text (a title shortened
// with "..." when squeezing it to 80 % is not enough), its font and its box,
// which it fits. An empty box leaves the text out whole.
struct HeaderText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<int> box;
};

// What a loaded deck's header has to show.
struct HeaderFacts
{
    juce::String title, second;       // second: artist, key and Camelot code
    juce::String bpm, remaining, elapsed;
    bool colour = false;              // a colour tag: the bar before the title
    bool energy = false;              // an energy rating: the five dots
};

// Where a loaded deck's header puts its parts. The right column holds the
// tempo over the remaining time, whole, taking room from the title when it
// must; the energy dots give way first, then the elapsed time.
struct HeaderTexts
{
    juce::Rectangle<int> cover, colourBar, dots;
    HeaderText title, second, bpm, remaining, elapsed;
};

// room: the header from the end of the GAIN place to its right end.
HeaderTexts layoutHeaderTexts (juce::Rectangle<int> room, const HeaderFacts& facts);
} // namespace corandel::ui
