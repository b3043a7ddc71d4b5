/*
 * Paints the panel in two layers: a cached image with the ground, wells and channel plates, and
 * over it the valve and the limiter readout, drawn afresh on each paint. groundShapes derives the
 * shapes from the current bounds and visibility; paint compares them with the cached list and has
 * paintGround redraw the image when they or another key differ. paintGround finds its wells by
 * position in that list, so the two methods must agree on its order.
 */
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "look/SignFont.h"
#include "look/Well.h"
#include "ui/MixerView.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
// The smallest rectangle holding the visible parts that have a size.
juce::Rectangle<int> unionOfVisible (std::initializer_list<const juce::Component*> parts,
                                     juce::Rectangle<int> extra = {})
{
    // extra brings in an area that has no component, such as a channel's head. Hidden or sizeless
    // parts add nothing.
    juce::Rectangle<int> all = extra;
    for (auto* part : parts)
        if (part->isVisible() && ! part->getBounds().isEmpty())
            all = all.isEmpty() ? part->getBounds() : all.getUnion (part->getBounds());
    return all;
}

// Either side may be empty, as tubeArea is outside TUBO; the other is then returned unchanged.
juce::Rectangle<int> joined (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    if (a.isEmpty())
        return b;
    return b.isEmpty() ? a : a.getUnion (b);
}

// An alpha given as a fraction becomes the nearest byte, 0 and 255 at the ends.
juce::Colour withFraction (juce::Colour c, float a)
{
    // Clamping comes before the cast, so a fraction past 1 stays at 255 and does not wrap round.
    // 0.5 gives 128.
    return c.withAlpha ((juce::uint8) std::clamp ((int) std::lround (a * 255.0f), 0, 255));
}
} // namespace

// The order is the panel, then a well and a head per channel, then the centre and the crossfader
// row. With two channels the wells are at 1 and 3, the centre at 5 and the crossfader at 6. The
// list is also part of the cache key, which is why it holds the panel's bounds and the heads.
std::vector<juce::Rectangle<int>> MixerView::groundShapes() const
{
    std::vector<juce::Rectangle<int>> shapes { getLocalBounds() };
    for (int c = 0; c < count; ++c)
    {
        const auto& ch = *channels[(size_t) c];
        // Names both the fader and LEVEL; the hidden one drops out, so no case for the model is
        // needed.
        shapes.push_back (unionOfVisible ({ &ch.trim, &ch.hi, &ch.mid, &ch.low, &ch.filter, &ch.fx, &ch.cue,
                                            &ch.autoGain, &ch.side, &ch.fader, &ch.level, &ch.meter },
                                          heads[(size_t) c])
                              .reduced (2, 0));
        shapes.push_back (heads[(size_t) c]);
    }
    // The first and last effect buttons are enough, because the other two are stacked between
    // them.
    auto centre = unionOfVisible ({ &typeButton, &fxButtons[0], &fxButtons[3], &drive, &master, &cueMix, &phones,
                                    &meterL, &meterR });
    shapes.push_back (joined (joined (centre, limitArea), tubeArea));
    shapes.push_back (unionOfVisible ({ &curve, &xfader, &split }));
    return shapes;
}

void MixerView::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto shapes = groundShapes();
    // Lists everything the image depends on. Anything new that paintGround reads has to join this
    // test, or the old picture would stay.
    const bool stale = ground.image.isNull() || ground.scale != scale || ground.skin != look::skinIndex()
                       || ground.generation != look::skinGeneration() || ground.shapes != shapes
                       || ground.heard != heard;
    if (stale && getWidth() > 0 && getHeight() > 0)
    {
        // Sized in physical pixels to stay sharp: 200 by 100 at a scale of 1.5 makes 300 by 150.
        // It needs no clearing, since paintGround starts by filling all of it.
        ground.image = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) getWidth() * scale)),
                                    std::max (1, juce::roundToInt ((float) getHeight() * scale)), false);
        juce::Graphics ig (ground.image);
        // Lets paintGround work in the panel's own coordinates at any scale.
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintGround (ig);
        ground.scale = scale;
        ground.skin = look::skinIndex();
        ground.generation = look::skinGeneration();
        ground.shapes = std::move (shapes);
        ground.heard = heard;
    }
    // Undoes the scale the image was made with, so 300 px at 1.5 cover 200 again.
    if (! ground.image.isNull())
        g.drawImageTransformed (ground.image, juce::AffineTransform::scale (1.0f / ground.scale));

    // Shapes are filled against the clip's bounding box, which on a meter
    // refresh spans the panel: clip each to its own corner first.
    if (isTuboShown())
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The widest glow ends 10 px outside the tube and the label 11 px below tubeArea, so both
        // fit within the 12 px reach.
        g.reduceClipRegion (tubeArea.expanded (kValveGlowReach));
        paintValve (g);
    }
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (limitArea);
    paintLimit (g);
}

void MixerView::paintGround (juce::Graphics& g)
{
    const auto& pal = look::pal();
    const auto bounds = getLocalBounds().toFloat();
    // the corners show the window's background: the panel is opaque
    g.fillAll (pal.background);
    g.setColour (pal.panel);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (pal.rule);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    const auto shapes = groundShapes();
    // Entry 0 is the panel itself. Steps of two pass over the heads, and after the loop next
    // points at the centre's entry.
    size_t next = 1;
    for (int c = 0; c < count; ++c, next += 2)
        look::drawWell (g, shapes[next].toFloat(), look::deckColour (c));
    look::drawWell (g, shapes[next].toFloat(), pal.text);
    look::drawWell (g, shapes[next + 1].toFloat(), pal.text);

    for (int c = 0; c < count; ++c)
    {
        const auto head = heads[(size_t) c];
        if (head.isEmpty())
            continue;
        const auto colour = look::deckColour (c);
        // A deck that is heard gets a stronger tint; paint compares the same flags to know when
        // the plates are out of date.
        g.setColour (colour.withAlpha ((juce::uint8) (heard[(size_t) c] ? 0x38 : 0x14)));
        g.fillRoundedRectangle (head.reduced (2, 0).toFloat(), 3.0f);
        g.setColour (colour.withAlpha ((juce::uint8) 0xff));
        g.setFont (look::signFont (11.0f));
        g.drawText (juce::String (c + 1), head, juce::Justification::centred, true);
    }
}

bool MixerView::isTuboShown() const
{
    // tubeArea is laid out only for TUBO; the stored model may be newer than the layout
    return ! tubeArea.isEmpty();
}

void MixerView::paintValve (juce::Graphics& g)
{
    const auto& pal = look::pal();
    // Loaded once, so every part of the valve uses the same glow even if the engine changes it
    // meanwhile.
    const float glow = std::clamp (engine.params.driveGlow.load(), 0.0f, 1.0f);
    const auto area = tubeArea.toFloat();
    const float tw = std::min (area.getWidth(), 34.0f);
    const auto tube = juce::Rectangle<float> (tw, area.getHeight()).withCentre (area.getCentre());
    const float r = tw / 2;
    const juce::Colour orange (0xffff8a2a);

    // Goes from wide and faint to narrow and strong: 10, 7.5, 5 and 2.5 px out, with alphas of
    // 0.05 to 0.2 times the glow. The layers overlap, so the light builds up towards the tube.
    for (int k = 1; k <= 4; ++k)
    {
        g.setColour (withFraction (orange, 0.05f * (float) k * glow));
        g.fillRoundedRectangle (tube.expanded (12.5f - 2.5f * (float) k), r);
    }

    g.setColour (pal.background.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (tube, 0.45f * tw);
    g.setColour (pal.text.withAlpha ((juce::uint8) 0x59));
    g.drawRoundedRectangle (tube, 0.45f * tw, 1.2f);

    const auto cage = tube.reduced (0.28f * tw, 0.22f * tube.getHeight());
    g.setColour (pal.edge.brighter (0.2f));
    g.drawRect (cage, 1.0f);

    const auto filament = cage.reduced (0.3f * cage.getWidth(), 2.0f);
    // A cold filament is plain orange at 35 % opacity; at full glow it is opaque and 30 % of the
    // way to white.
    g.setColour (withFraction (orange.interpolatedWith (juce::Colours::white, 0.3f * glow), 0.35f + 0.65f * glow));
    g.fillRoundedRectangle (filament, 2.0f);

    g.setColour (tarn::legible::reach (pal.dim, pal.panel, 5.0f));
    g.setFont (look::font (5.8f));
    g.drawText ("TUBO", tubeArea.getX(), tubeArea.getBottom() - 1, tubeArea.getWidth(), 12,
                juce::Justification::centred, false);
}

void MixerView::paintLimit (juce::Graphics& g)
{
    const auto& pal = look::pal();
    // One load serves both colour and text. The 0.5 dB step for the hot colour is the one above
    // which limitText adds the figure.
    const float reduction = engine.params.gainReduction.load();
    g.setColour (reduction > 0.5f ? pal.hot : pal.quiet());
    g.setFont (look::font (5.8f));
    g.drawText (limitText (reduction), limitArea, juce::Justification::centred, false);
}
} // namespace corandel::ui
