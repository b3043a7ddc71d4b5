#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

// The wordmark's own stroked capitals and the brand symbol. Letters are
// centre-line paths on a unit grid (cap line y = 6, baseline y = 54, so a
// capital is 48 units tall), stroked with a heavy pen at draw time.
namespace tarn::mark
{
// Metrics of a character without a letter (space, digit, punctuation).
inline constexpr float kBlankAdvance = 34, kBlankWidth = 61;

struct Glyph
{
    juce::Path path;                   // centre lines, in units
    float advance = kBlankAdvance;     // units to the next letter's origin
    float width = kBlankWidth;         // units the letter takes when it ends a word
};

// ink: letters and the symbol's lines; accent: accent marks, emphasised
// letters and the symbol's half-disc; hairline: the E's two hairlines.
struct Colours
{
    juce::Colour ink, accent, hairline;
};

// The lettering's hand; there is one, so it carries nothing.
struct Hand
{
};

// Pen widths in pixels for a cap height, never thinner than a pixel can show.
struct Strokes
{
    float letter, accent, slash, hairline;
};
Strokes strokesFor (float size) noexcept;

// The capital c (A..Z); any other character gives an empty glyph of advance 34.
Glyph glyph (wchar_t c);

// The accent mark of an accented capital (Á É Í Ó Ú Ñ Ø), empty for any other.
juce::Path markOf (wchar_t c);

// The letter drawn for a character: accented capitals as their base letter,
// small letters as capitals, everything else unchanged.
wchar_t letterOf (juce::juce_wchar c) noexcept;

// The code points of a UTF-8 text; an ill-formed sequence reads as U+FFFD.
std::vector<juce::juce_wchar> codePoints (const juce::String& text);

// Width of text in units: every advance but the last letter's, plus its width.
float wordUnits (const juce::String& text);

// Draws text with its left edge at x and its baseline at y, size being the
// cap height in pixels. Characters whose index is in accented are drawn in
// the accent colour; accentLast adds the last one when the word carries no
// accent mark of its own; hairlineE marks the first plain E. A size or
// position that is not a finite number, or a size of 0 or less, draws
// nothing. Returns wordUnits (text).
float word (juce::Graphics& g, const juce::String& text, float x, float y, float size, Colours colours, Hand hand,
            bool accentLast, std::set<int> accented, bool hairlineE);

// The brand symbol, fitted as a square into the middle of area. flag is kept
// for the callers' signature; the symbol looks the same either way. An area
// that is empty or not finite draws nothing.
void symbol (juce::Graphics& g, juce::Rectangle<float> area, Colours colours, Hand hand, bool flag);
} // namespace tarn::mark
