/*
 * Draws a word letter by letter with stroked paths. word measures the text, settles which letters
 * take the accent colour and which E gets hairlines, then walks the code points with a pen
 * position in grid units. One transform per letter places its strokes, its mark and the hairlines
 * together. Pen widths come from strokesFor.
 */
#include "look/Mark.h"

#include <algorithm>
#include <cmath>

namespace tarn::mark
{
namespace
{
    constexpr wchar_t kSlashedO = 0xD8;

    // The E's stem carried below the baseline and its bar carried out left.
    juce::Path hairlines()
    {
        // Both lines start or end on the E's stem at x = 6, the first at its foot and the second
        // at the height of its middle bar, so they must follow any change to the E's path.
        juce::Path p;
        p.startNewSubPath (6, 54);
        p.lineTo (6, 68);
        p.startNewSubPath (-4, 30);
        p.lineTo (6, 30);
        return p;
    }

    bool carriesAMark (const std::vector<juce::juce_wchar>& chars)
    {
        return std::any_of (chars.begin(), chars.end(), [] (auto c) { return ! markOf ((wchar_t) c).isEmpty(); });
    }

    // Matches the capital E alone, so É and a small e are passed over although both are drawn with
    // the E shape.
    int firstPlainE (const std::vector<juce::juce_wchar>& chars)
    {
        const auto it = std::find (chars.begin(), chars.end(), (juce::juce_wchar) 'E');
        return it == chars.end() ? -1 : (int) (it - chars.begin());
    }
} // namespace

Strokes strokesFor (float size) noexcept
{
    // A size of 48 gives s = 1 and a letter pen of 6.4. At size 6 the products fall below the
    // limits, so the pens are 1, 0.8, 0.8 and 0.6.
    const float s = size / 48.0f;
    return { std::max (6.4f * s, 1.0f), std::max (6.0f * s, 0.8f), std::max (3.4f * s, 0.8f),
             std::max (0.7f * s, 0.6f) };
}

float word (juce::Graphics& g, const juce::String& text, float x, float y, float size, Colours colours, Hand,
            bool accentLast, std::set<int> accented, bool hairlineE)
{
    // Measured before the checks, so a caller can still lay out by the result when nothing is
    // drawn.
    const float units = wordUnits (text);
    if (! std::isfinite (x) || ! std::isfinite (y) || ! std::isfinite (size) || size <= 0.0f)
        return units;

    const auto chars = codePoints (text);
    // accented was passed by value, so the insertion does not reach the caller's set.
    if (accentLast && ! chars.empty() && ! carriesAMark (chars))
        accented.insert ((int) chars.size() - 1);

    // -1 matches no index in the loop, which switches the hairlines off.
    const int e = hairlineE ? firstPlainE (chars) : -1;
    const float s = size / 48.0f;
    const auto pens = strokesFor (size);
    const juce::PathStrokeType letterPen { pens.letter, juce::PathStrokeType::mitered, juce::PathStrokeType::square };
    const juce::PathStrokeType hairPen { pens.hairline, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    // Replaces the caller's alpha with 217 of 255, about 85 percent.
    const auto hairColour = colours.hairline.withAlpha ((juce::uint8) 217);

    float pen = 0;
    for (size_t j = 0; j < chars.size(); ++j)
    {
        const auto c = (wchar_t) chars[j];
        const auto letter = glyph (letterOf (chars[j]));
        // Moves the baseline at 54 to zero, scales, then moves to (x, y), which puts the cap line
        // at y - size. At size 24 a letter with pen 74 starts at x + 37. JUCE applies this to the
        // path's points before stroking, so the pen widths stay in pixels.
        const auto place = juce::AffineTransform::translation (pen, -54.0f).scaled (s).translated (x, y);

        g.setColour (accented.count ((int) j) > 0 ? colours.accent : colours.ink);
        g.strokePath (letter.path, letterPen, place);

        // Tested on the original character, because letterOf has already taken the accent off the
        // letter.
        if (const auto mark = markOf (c); ! mark.isEmpty())
        {
            g.setColour (colours.accent);
            g.strokePath (mark, { c == kSlashedO ? pens.slash : pens.accent, juce::PathStrokeType::curved,
                                  juce::PathStrokeType::rounded }, place);
        }

        if ((int) j == e)
        {
            g.setColour (hairColour);
            g.strokePath (hairlines(), hairPen, place);
        }

        pen += letter.advance;
    }
    return units;
}
} // namespace tarn::mark
