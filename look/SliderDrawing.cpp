/*
 * Draws the linear and rotary sliders of the look. Both entry points fetch the current skin from
 * pal() and one lamp colour from lampOf, then pass plain floats on: the linear one to drawVertical
 * or drawHorizontal, the rotary one to fillShaded and to band and ring, which build filled
 * outlines out of addArc. Angles run clockwise from straight up throughout. Parts are painted back
 * to front, so the order of the calls decides what covers what.
 */
#include "look/LookAndFeel.h"
#include "look/Shading.h"

#include <cmath>

namespace corandel::look
{
namespace
{
    // Properties a slider carries to change how its knob is drawn. Their presence alone counts,
    // whatever value is stored.
    const juce::Identifier kBipolar { "bipolar" };
    const juce::Identifier kKill { "kill" };

    // Below this proportion a kill knob counts as killed and wears its ring.
    constexpr float kKillBelow = 0.02f;

    // Adds the arc of a circle from one angle to another, in chords that
    // stray at most 0.05 px from it: JUCE's own arcs take a fixed 0.05 rad
    // step, far finer than a knob needs.
    void addArc (juce::Path& p, float cx, float cy, float radius, float from, float to)
    {
        // A chord over the angle s strays about radius * s * s / 8 from its arc, which solved for
        // 0.05 px gives this step. At radius 20 it is about 0.141 rad, so a full turn takes 45
        // chords. The floor of 0.4 holds the step to 1 rad and keeps a zero radius from dividing
        // by zero.
        const float step = std::sqrt (8.0f * 0.05f / std::max (radius, 0.4f));
        const int n = juce::jlimit (1, 400, (int) std::ceil (std::abs (to - from) / step));
        for (int i = 0; i <= n; ++i)
        {
            const float a = from + (to - from) * (float) i / (float) n;
            const juce::Point<float> q { cx + radius * std::sin (a), cy - radius * std::cos (a) };
            // On a path that already has lines, the first point is joined to the last one. That is
            // how band links its outer arc to its inner one.
            if (i == 0 && p.isEmpty())
                p.startNewSubPath (q);
            else
                p.lineTo (q);
        }
    }

    // A stroke of the given thickness along a circle's arc, with butt ends:
    // the annulus sector it covers, filled. Filling the outline directly
    // spares the stroker its joints on every knob paint.
    juce::Path band (float cx, float cy, float radius, float thickness, float from, float to)
    {
        // A stroke thicker than the circle's diameter has no hole, so the inner edge stops at the
        // centre.
        const float outer = radius + thickness / 2.0f, inner = std::max (radius - thickness / 2.0f, 0.0f);
        juce::Path p;
        addArc (p, cx, cy, outer, from, to);
        if (std::abs (to - from) >= juce::MathConstants<float>::twoPi)
        {
            // A full ring: the inner circle is a hole of its own.
            p.closeSubPath();
            p.startNewSubPath (cx + inner * std::sin (to), cy - inner * std::cos (to));
        }
        // The inner arc runs backwards. For a partial arc this closes the outline in one loop; for
        // a full ring it winds against the outer circle, which leaves the hole empty under the
        // path's non-zero winding rule.
        addArc (p, cx, cy, inner, to, from);
        p.closeSubPath();
        return p;
    }

    juce::Path ring (float cx, float cy, float radius, float thickness)
    {
        return band (cx, cy, radius, thickness, 0.0f, juce::MathConstants<float>::twoPi);
    }

    // Angle 0 gives (cx, cy - distance), as y grows downwards.
    juce::Point<float> along (float cx, float cy, float angle, float distance)
    {
        return { cx + distance * std::sin (angle), cy - distance * std::cos (angle) };
    }

    // The handle of a linear slider, a translucent body under a solid outline. The cast selects
    // withAlpha's 0 to 255 form instead of the float one that takes 0 to 1.
    void drawCap (juce::Graphics& g, juce::Rectangle<float> cap, juce::Colour lamp, bool light)
    {
        g.setColour (lamp.withAlpha ((juce::uint8) (light ? 64 : 89)));
        g.fillRoundedRectangle (cap, 2.5f);
        g.setColour (lamp);
        g.drawRoundedRectangle (cap, 2.5f, 1.6f);
    }

    void drawVertical (juce::Graphics& g, float x, float y, float width, float height, float pos,
                       juce::Colour lamp, const Palette& p)
    {
        const float cx = x + width / 2.0f;
        g.setColour (p.edge);
        g.drawLine (cx, y, cx, y + height, 1.0f);

        // Eleven ticks left of the groove: those at the ends and the middle (j = 0, 5, 10) are 6
        // px long, the others 2 px.
        for (int j = 0; j <= 10; ++j)
        {
            const float yj = y + (float) j * height / 10.0f;
            g.drawLine (j % 5 == 0 ? cx - 9.0f : cx - 5.0f, yj, cx - 3.0f, yj, 0.8f);
        }

        // A 30 px wide slider gets a 26 px cap; from 40 px on it stays at 36.
        const float capW = std::min (width - 4.0f, 36.0f);
        drawCap (g, { cx - capW / 2.0f, pos - 7.0f, capW, 14.0f }, lamp, p.light);
        g.setColour (lamp);
        g.drawLine (cx - capW / 2.0f + 3.0f, pos, cx + capW / 2.0f - 3.0f, pos, 1.2f);
    }

    // The vertical layout turned on its side, with one mark at the middle in place of the tick
    // scale. Here pos is the x of the cap's centre.
    void drawHorizontal (juce::Graphics& g, float x, float y, float width, float height, float pos,
                         juce::Colour lamp, const Palette& p)
    {
        const float cy = y + height / 2.0f;
        g.setColour (p.edge);
        g.drawLine (x, cy, x + width, cy, 1.0f);
        g.drawLine (x + width / 2.0f, cy - 7.0f, x + width / 2.0f, cy + 7.0f, 0.8f);

        const float capH = std::min (height - 4.0f, 32.0f);
        drawCap (g, { pos - 7.0f, cy - capH / 2.0f, 14.0f, capH }, lamp, p.light);
        g.setColour (lamp);
        g.drawLine (pos, cy - capH / 2.0f + 3.0f, pos, cy + capH / 2.0f - 3.0f, 1.2f);
    }
} // namespace

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& p = pal();
    const auto lamp = lampOf (slider, p.text);

    if (style == juce::Slider::LinearVertical)
        drawVertical (g, (float) x, (float) y, (float) width, (float) height, sliderPos, lamp, p);
    else
        drawHorizontal (g, (float) x, (float) y, (float) width, (float) height, sliderPos, lamp, p);
}

// sliderPos is a proportion from 0 to 1 here, not the pixel position that drawLinearSlider gets.
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float start, float end, juce::Slider& slider)
{
    const auto& p = pal();
    const auto lamp = lampOf (slider, p.text);
    const auto& props = slider.getProperties();

    // The 3 px margin holds the widest stroke: the 6 px glow is centred on R and so reaches 3 px
    // beyond it.
    const float sw = (float) std::max (width - 6, 0), sh = (float) std::max (height - 6, 0);
    const float cx = (float) x + 3.0f + sw / 2.0f, cy = (float) y + 3.0f + sh / 2.0f;
    const float R = std::min (sw, sh) / 2.0f;

    const float v = start + sliderPos * (end - start);
    // The value arc runs between o and v. With a sweep from -2.4 to 2.4 and sliderPos 0.75, v is
    // 1.2; a bipolar knob then fills from 0 to 1.2, a plain one from -2.4 to 1.2.
    const float o = props.contains (kBipolar) ? (start + end) / 2.0f : start;

    // The body, lit from above, ringed in the lamp.
    const auto body = juce::Rectangle<float> (1.36f * R, 1.36f * R).withCentre ({ cx, cy });
    fillShaded (g, body, body.getWidth() / 2.0f, p.raised.brighter (p.light ? 0.05f : 0.3f), body.getY(),
                p.raised.darker (0.2f), body.getBottom());
    g.setColour (lamp.withAlpha ((juce::uint8) (p.light ? 115 : 140)));
    g.fillPath (ring (cx, cy, 0.68f * R, 1.4f));

    g.setColour (p.edge);
    g.fillPath (band (cx, cy, R, 2.4f, start, end));

    // Also false when v is NaN, so no arc is built from it.
    if (std::abs (v - o) > 0.01f)
    {
        const float from = std::min (v, o), to = std::max (v, o);
        if (! p.light)
        {
            g.setColour (lamp.withAlpha ((juce::uint8) 64));
            g.fillPath (band (cx, cy, R, 6.0f, from, to));
        }
        g.setColour (lamp);
        g.fillPath (band (cx, cy, R, 2.8f, from, to));
    }

    if (props.contains (kKill) && sliderPos < kKillBelow)
    {
        g.setColour (p.hot);
        g.fillPath (ring (cx, cy, 0.45f * R, 1.2f));
    }

    // A NaN value has no place for the pointer: a path through NaN overflows
    // the renderer's integer bounds.
    if (! std::isfinite (v))
        return;
    // The pointer ends at 0.66 R, just short of the lamp ring's centre line at 0.68 R, and its tip
    // carries the dot.
    const auto inner = along (cx, cy, v, 0.2f * R), outer = along (cx, cy, v, 0.66f * R);
    juce::Path pointer;
    pointer.startNewSubPath (inner);
    pointer.lineTo (outer);
    g.setColour (p.text);
    g.strokePath (pointer, { 2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
    g.setColour (lamp.brighter (0.3f));
    g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (outer));
}
} // namespace corandel::look
