/*
 * Measures both words in the text face and draws them side by side as one centred line; it defines
 * the same function as Wordmark.cpp, so link only one of the two.
 */
#include "window/WordmarkStandIn.h"

#include "look/Fonts.h"
#include "look/Palette.h"

namespace corandel
{

void paintWordmark (juce::Graphics& g, juce::Rectangle<int> plate)
{
    const auto& p = look::pal();
    const auto font = look::font (7.5f);
    const juce::String first ("TARN"), second ("VARGENTO");
    const float gap = font.getHeight() * 0.3f;
    const float w1 = font.getStringWidthFloat (first), w2 = font.getStringWidthFloat (second);
    const float x1 = (float) plate.getCentreX() - (w1 + gap + w2) / 2;
    const auto row = plate.toFloat();
    g.setFont (font);
    g.setColour (p.quiet());
    // The spare pixel keeps rounding from cutting off the last letter; with left justification it
    // shifts nothing.
    g.drawText (first, juce::Rectangle<float> (x1, row.getY(), w1 + 1, row.getHeight()), juce::Justification::centredLeft, false);
    g.setColour (p.bright);
    g.drawText (second, juce::Rectangle<float> (x1 + w1 + gap, row.getY(), w2 + 1, row.getHeight()),
                juce::Justification::centredLeft, false);
}

} // namespace corandel
