#include "look/LookAndFeel.h"

namespace corandel::look
{
namespace
{
    constexpr float kTipWrap = 320.0f;

    juce::TextLayout tipLayout (const juce::String& text)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::left);
        s.setWordWrap (juce::AttributedString::byWord);
        s.append (text, font (6.5f));

        juce::TextLayout layout;
        layout.createLayout (s, kTipWrap);
        return layout;
    }
} // namespace

// Opens away from the nearer screen edges: to the pointer's right in the left
// half, to its left in the right half; below it in the top half, above it in
// the bottom half.
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                   juce::Rectangle<int> parentArea)
{
    const auto layout = tipLayout (tipText);
    const int tw = (int) layout.getWidth(), th = (int) layout.getHeight();
    const int w = tw + 16, h = th + 10;

    const int centreX = parentArea.getX() + parentArea.getWidth() / 2;
    const int centreY = parentArea.getY() + parentArea.getHeight() / 2;
    int x = screenPos.x > centreX ? screenPos.x - tw - 28 : screenPos.x + 12;
    int y = screenPos.y > centreY ? screenPos.y - th - 16 : screenPos.y + 6;

    x = juce::jlimit (parentArea.getX(), parentArea.getX() + std::max (parentArea.getWidth() - w, 0), x);
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + std::max (parentArea.getHeight() - h, 0), y);

    return { x, y, std::min (w, parentArea.getWidth()), std::min (h, parentArea.getHeight()) };
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = pal();
    g.fillAll (p.raised);
    g.setColour (p.edge);
    g.drawRect (0, 0, width, height, 1);

    g.setColour (p.text);
    g.setFont (font (6.5f));
    g.drawFittedText (text, { 6, 3, std::max (width - 12, 0), std::max (height - 6, 0) },
                      juce::Justification::centredLeft, 6);
}
} // namespace corandel::look
