/*
 * Paints a deck's turning record and sends the hand's movement on it to the deck as jog commands.
 * refresh asks for a repaint only when the signature moved. paint then reuses a cached picture of
 * the disc and adds the two parts that move, the marker and the ring of the played share. A
 * gesture is a touch, any number of scratch steps measured from lastAngle, and a release, in that
 * order.
 */
#include "ui/Platter.h"

#include "look/Palette.h"
#include "ui/WaveLook.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    constexpr float kPi = juce::MathConstants<float>::pi;
} // namespace

Platter::Platter (Engine& e, int d) : engine (&e), deck (d)
{
    setTooltip ("the platter: touch and drag it round to scratch. Let go and the record runs on.");
}

const DeckStatus& Platter::status() const
{
    return statusOf (*engine, deck);
}

void Platter::send (Cmd kind, double value)
{
    sendTo (*engine, deck, kind, value);
}

void Platter::refresh()
{
    if (! drawn.moved (signature()))
        return;
    shownPosition = status().position.load();
    repaint();
}

Platter::Signature Platter::signature() const
{
    const auto& s = status();
    const double length = s.length.load();
    // Without a length the share is -1, a value no real position gives, so loading a track always
    // changes the key.
    const double played = length > 0 ? std::clamp (s.position.load() / length, 0.0, 1.0) : -1.0;
    // At 1440 steps a turn and 1.8 s a turn, the marker's key changes every 1.25 ms of audio, a
    // quarter of a degree. The ring's key takes as many steps over the whole track.
    return { getWidth(), getHeight(), look::skinGeneration(), s.loaded.load(), s.audible.load(),
             s.scratching.load(), pixelKey (markerAngle (playheadOf (*engine, deck)) / (2 * kPi) * kSteps),
             pixelKey (played * kSteps), look::skinIndex() };
}

// Measured from the centre, zero at three o'clock. Since y grows downwards the angle grows
// clockwise, so a clockwise drag gives positive ticks.
float Platter::angleOf (juce::Point<float> p) const
{
    return std::atan2 (p.y - (float) getHeight() / 2.0f, p.x - (float) getWidth() / 2.0f);
}

void Platter::mouseDown (const juce::MouseEvent& e)
{
    // Stored before any drag arrives, so the first scratch step starts from where the hand came
    // down.
    lastAngle = angleOf (e.position);
    send (Cmd::jogTouch, 1.0);
}

void Platter::mouseDrag (const juce::MouseEvent& e)
{
    const float a = angleOf (e.position);
    float d = a - lastAngle;
    // atan2 jumps between pi and -pi at nine o'clock; the hand did not
    if (d > kPi)
        d -= 2 * kPi;
    else if (d < -kPi)
        d += 2 * kPi;
    lastAngle = a;
    send (Cmd::jogScratch, d / (2 * kPi) * kTicksPerTurn);
}

void Platter::mouseUp (const juce::MouseEvent&)
{
    send (Cmd::jogTouch, 0.0);
}

// Only the part of a turn counts: 2.25 s is 1.25 turns, which leaves 0.25 and puts the marker at
// three o'clock. Zero and negative times rest at twelve.
float Platter::markerAngle (double t)
{
    if (t <= 0)
        return 0.0f;
    const double turns = t / kSecondsPerTurn - std::floor (t / kSecondsPerTurn);
    return (float) (turns * 2.0 * juce::MathConstants<double>::pi);
}

// The record without its marker and ring: disc, lamps, grooves, label and
// spindle change only with the size, the skin and the deck's lamps.
void Platter::paintDisc (juce::Graphics& g, bool audible, bool loaded) const
{
    const auto& p = look::pal();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float d = std::min (w, h) - 4, r = d / 2;
    const juce::Point<float> c (w / 2, h / 2);
    const auto disc = juce::Rectangle<float> (c.x - r, c.y - r, d, d);
    const auto dc = look::deckColour (deck);

    const auto top = p.light ? p.raised : p.raised.brighter (0.25f);
    g.setGradientFill (juce::ColourGradient (top, disc.getTopLeft(), p.background, disc.getBottomRight(), false));
    g.fillEllipse (disc);

    if (! p.light)
    {
        g.setColour (dc.withAlpha ((juce::uint8) (audible ? 0x38 : 0x1A)));
        const float side = std::max (d + 3, 0.0f);
        g.drawEllipse (c.x - r - 1.5f, c.y - r - 1.5f, side, side, 5.0f);
    }
    g.setColour (dc.withAlpha ((juce::uint8) (audible ? 0xF2 : 0x8C)));
    g.drawEllipse (disc, 1.8f);

    const float grooves[] { 0.11f, 0.17f, 0.23f, 0.29f, 0.35f };
    const juce::uint8 grooveAlpha[] { 0xE6, 0x80, 0xE6, 0x80, 0xE6 };
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (p.edge.withAlpha (grooveAlpha[i]));
        // Each inset is a share of the diameter, so the innermost groove is 0.3 d across, just
        // outside the label's 0.28 d.
        const float inset = grooves[i] * d, side = std::max (d - 2 * inset, 0.0f);
        g.drawEllipse (disc.getX() + inset, disc.getY() + inset, side, side, 0.8f);
    }

    const auto label = disc.reduced (0.36f * d);
    if (loaded)
    {
        const auto dark = juce::Colour ((juce::uint8) (dc.getRed() * 0.625f), (juce::uint8) (dc.getGreen() * 0.625f),
                                        (juce::uint8) (dc.getBlue() * 0.625f), (juce::uint8) 0xBF);
        g.setGradientFill (juce::ColourGradient (dc.withAlpha ((juce::uint8) 0xBF), label.getTopLeft(), dark,
                                                 label.getBottomRight(), false));
    }
    else
        g.setColour (p.rule);
    g.fillEllipse (label);

    g.setColour (p.background);
    g.fillEllipse (juce::Rectangle<float> (0.03f * d, 0.03f * d).withCentre (c));
}

void Platter::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const auto& s = status();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float d = std::min (w, h) - 4, r = d / 2;
    const juce::Point<float> c (w / 2, h / 2);
    const auto dc = look::deckColour (deck);
    const bool audible = s.audible.load(), loaded = s.loaded.load();
    if (d <= 0)
        return;

    // The disc is rendered in physical pixels to stay sharp: a 200 by 200 platter at scale 1.5
    // gets a 300 by 300 image, drawn back at 1 / 1.5. The scale is part of the key, so a change of
    // display density renders it anew.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const Disc now { getWidth(), getHeight(), look::skinIndex(), look::skinGeneration(), audible, loaded, scale };
    if (disc.image.isNull() || ! (disc.key == now))
    {
        disc.key = now;
        disc.image = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt (w * scale)),
                                  std::max (1, juce::roundToInt (h * scale)), true);
        juce::Graphics ig (disc.image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintDisc (ig, audible, loaded);
    }
    g.setOpacity (1.0f);
    g.drawImageTransformed (disc.image, juce::AffineTransform::scale (1.0f / scale));

    const float a = markerAngle (playheadOf (*engine, deck));
    // Angle 0 points straight up, as y grows downwards. The marker runs from 0.16 d, just clear of
    // the label's 0.14 d radius, to 0.48 d, just short of the rim.
    const juce::Point<float> dir (std::sin (a), -std::cos (a));
    g.setColour (s.scratching.load() ? p.text : dc);
    g.drawLine ({ c + dir * (0.16f * d), c + dir * (0.48f * d) }, 3.0f);

    const double length = s.length.load();
    if (length > 0)
    {
        // The arc starts at twelve and runs clockwise, so a half played track ends it at six
        // o'clock.
        const float played = (float) std::clamp (s.position.load() / length, 0.0, 1.0) * 2 * kPi;
        juce::Path ring;
        ring.addCentredArc (c.x, c.y, r + 1, r + 1, 0.0f, 0.0f, played, true);
        g.setColour (dc);
        g.strokePath (ring, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
} // namespace corandel::ui
