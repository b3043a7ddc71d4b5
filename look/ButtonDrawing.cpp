/*
 * Paints buttons and combo boxes in the colours of the current skin and chooses the fonts and
 * colours of their labels. A button's toggle state picks either a lit body shaded from its lamp
 * colour or an unlit one taken from the palette. The label is painted in a separate call: its
 * layout and colour are worked out in the controls namespace without a Graphics, and the painting
 * only applies them. Body and label each read the toggle state and the lamp for themselves, so a
 * change to how one reads them has to be made in the other too.
 */
#include "look/Controls.h"
#include "look/LookAndFeel.h"
#include "look/Shading.h"

#include <cmath>

namespace corandel::look
{
namespace
{
    const juce::Identifier kBig { "big" };

    // The smallest label height: the text font's height at its smallest size.
    constexpr float kLabelFloor = 6.0f / 0.437f;

    const juce::Colour kDarkLabel { 0xFF0A0A0A };

    juce::Rectangle<float> bodyOf (const juce::Component& c)
    {
        // The body lies one pixel inside the component; the clamp keeps a button less than 2
        // pixels wide or high from giving a negative size.
        return { 1.0f, 1.0f, (float) std::max (c.getWidth() - 2, 0), (float) std::max (c.getHeight() - 2, 0) };
    }

    void fillBody (juce::Graphics& g, juce::Rectangle<float> r, float h, juce::Colour top, juce::Colour bottom)
    {
        // The shade runs from the body's top edge to its bottom edge. The radius 3.5 is repeated
        // in the halo's cut-out and in the unlit outline, and they must agree for the edges to
        // meet.
        fillShaded (g, r, 3.5f, top, 1.0f, bottom, h - 1.0f);
    }

    void sheen (juce::Graphics& g, float w, float y, int alpha)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) alpha));
        g.drawLine (5.0f, y, w - 5.0f, y, 1.0f);
    }

    void drawLit (juce::Graphics& g, const juce::Button& b, const Palette& p, bool down)
    {
        const auto r = bodyOf (b);
        const auto lamp = lampOf (b, p.text);
        const auto w = (float) b.getWidth(), h = (float) b.getHeight();

        if (! p.light)
        {
            // An opaque body hides the halo under it, so only its ring is
            // blended: most of the cost of a lit button otherwise.
            juce::Path body;
            body.addRoundedRectangle (r, 3.5f);
            // The rings overlap, so the glow builds up towards the body: the outermost band gets
            // alpha 18 alone, the innermost gets 18, 36 and 54 on top of each other.
            const struct { float grow, radius; int alpha; } halo[] { { 2.4f, 7.0f, 18 }, { 1.6f, 6.0f, 36 }, { 0.8f, 5.0f, 54 } };
            for (const auto& ring : halo)
            {
                juce::Path shape;
                shape.addRoundedRectangle (r.expanded (ring.grow), ring.radius);
                if (lamp.isOpaque())
                {
                    shape.addPath (body);
                    // With even-odd filling the body, lying inside the larger shape, is counted
                    // twice and left empty. A translucent lamp keeps the full shape, since the
                    // halo shows through its body.
                    shape.setUsingNonZeroWinding (false);
                }
                g.setColour (lamp.withAlpha ((juce::uint8) ring.alpha));
                g.fillPath (shape);
            }
        }

        fillBody (g, r, h, lamp.brighter (down ? 0.0f : 0.25f), lamp.darker (down ? 0.35f : 0.15f));

        if (! p.light)
            sheen (g, w, 2.2f, 56);
    }

    void drawUnlit (juce::Graphics& g, const juce::Button& b, const Palette& p, bool highlighted, bool down)
    {
        const auto r = bodyOf (b);
        const auto w = (float) b.getWidth(), h = (float) b.getHeight();
        const auto base = p.raised.interpolatedWith (p.text, highlighted ? 0.08f : 0.0f);

        fillBody (g, r, h, base.brighter (p.light ? 0.05f : 0.18f), base.darker (down ? 0.3f : 0.1f));

        const auto outline = highlighted ? p.dim : p.edge.interpolatedWith (p.text, p.light ? 0.10f : 0.22f);
        g.setColour (outline.withAlpha ((juce::uint8) (b.isEnabled() ? 255 : 128)));
        g.drawRoundedRectangle (r, 3.5f, down ? 1.6f : 1.2f);

        if (! p.light)
            sheen (g, w, 2.3f, highlighted ? 41 : 23);
    }

    // Narrows f so that width fits into avail, never below floor.
    juce::Font narrowed (juce::Font f, float width, float avail, float floor)
    {
        // Width shrinks in step with height, so one division is enough: text 80 wide at height 20
        // gets height 15 to fit 60. The floor wins over the fit, so the result can still be too
        // wide, and a zero or negative avail also ends at the floor. Empty text has width 0 and
        // keeps its height.
        if (width > avail && width > 0.0f)
            f.setHeight (std::max (f.getHeight() * avail / width, floor));
        return f;
    }
} // namespace

namespace controls
{
    juce::Font labelFont (const juce::Button& button)
    {
        // Only the presence of the property counts: one set to false still makes the label big.
        return font (button.getProperties().contains (kBig) ? 9.0f : 7.0f);
    }

    ButtonText buttonTextLayout (const juce::TextButton& button)
    {
        ButtonText t { labelFont (button), {}, 1 };
        t.area = { 3, 1, std::max (button.getWidth() - 6, 0), std::max (button.getHeight() - 2, 0) };

        const auto text = button.getButtonText();
        const float aw = (float) t.area.getWidth();
        const float tw = t.font.getStringWidthFloat (text);
        const float fh = t.font.getHeight();

        // Two lines only when even the smallest height would not fit one.
        if (text.containsChar (' ') && tw * kLabelFloor / fh > aw)
            t.lines = 2;

        // A size 7 label is about 20.5 high and the floor about 13.7. With 60 pixels available,
        // text 80 wide would need 54 at the floor, so it stays on one line at height 15.4. Text
        // 100 wide would still need 67, so it ends at the floor height and, if it has a space, may
        // take two lines.
        t.font = narrowed (t.font, tw, aw, kLabelFloor);
        return t;
    }

    bool isPaleLamp (juce::Colour lamp) noexcept
    {
        const float r = lamp.getFloatRed(), g = lamp.getFloatGreen(), b = lamp.getFloatBlue();
        // Full green gives 0.83 and counts as pale; full red gives 0.49 and full blue 0.26, so
        // both carry white text.
        return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b) > 0.55f;
    }

    juce::Colour buttonTextColour (const juce::Button& button)
    {
        const auto& p = pal();

        // The toggle state is asked before the enabled state, so a disabled lit button keeps its
        // lit label colour. The lamp is fetched exactly as in drawLit, so the label is judged
        // against the colour its body is shaded from.
        if (button.getToggleState())
            return isPaleLamp (lampOf (button, p.text)) ? kDarkLabel : juce::Colours::white;

        return button.isEnabled() ? p.text : p.quiet();
    }
} // namespace controls

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& p = pal();

    if (button.getToggleState())
        drawLit (g, button, p, down);
    else
        drawUnlit (g, button, p, highlighted, down);
}

// Measures with the font the label is drawn in, so a button sized to its
// text leaves room for the label it will really show.
juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    const auto f = controls::labelFont (button);
    return narrowed (f, f.getStringWidthFloat (button.getButtonText()), (float) (button.getWidth() - 7),
                     f.getHeight() / 1.28f);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto t = controls::buttonTextLayout (button);
    g.setFont (t.font);
    g.setColour (controls::buttonTextColour (button));
    // The 0.9 lets JUCE squeeze the text to 90 percent of its width before cutting it short, which
    // helps labels still too wide at the floor height.
    g.drawFittedText (button.getButtonText(), t.area, juce::Justification::centred, t.lines, 0.9f);
}

juce::Font LookAndFeel::getPopupMenuFont() { return font (7.0f); }
juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&) { return font (6.5f); }
juce::Font LookAndFeel::getLabelFont (juce::Label&) { return font (6.5f); }

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const auto& p = pal();
    // Half a pixel in, so that the one-pixel outline centred on this edge fills whole pixels
    // instead of blurring over two.
    const juce::Rectangle<float> r { 0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0) };

    g.setColour (p.background);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (p.edge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const float w = (float) width, mid = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow is placed from the box's right edge, not from the button rectangle passed in: 8
    // wide, 5 high, pointing down, its tip 12 pixels from the edge.
    arrow.addTriangle (w - 16.0f, mid - 2.0f, w - 8.0f, mid - 2.0f, w - 12.0f, mid + 3.0f);
    g.setColour (p.dim);
    g.fillPath (arrow);
}
} // namespace corandel::look
