/*
 * Draws a rounded panel with a caption; the constructor stores the label as the component's name,
 * and paint reads it back from there.
 */
#include "window/StandInViews.h"

#include "look/Fonts.h"
#include "look/Palette.h"

namespace corandel
{

StandInView::StandInView (const juce::String& label)
{
    setName (label);
    setOpaque (false);
}

void StandInView::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    // Inset by half a pixel so the one-pixel outline falls on whole pixels.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (p.panel);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (p.edge);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (p.quiet());
    g.setFont (look::font (6.0f));
    g.drawText (getName(), getLocalBounds().reduced (10, 4), juce::Justification::topLeft, true);
}

} // namespace corandel
