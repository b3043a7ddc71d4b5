#include "ui/Cover.h"

#include "library/Library.h"
#include "look/Palette.h"

#include <map>

namespace corandel::ui
{
namespace
{
constexpr size_t kMostCovers = 600;

struct Covers
{
    std::map<juce::String, juce::Image> images;
};

Covers& covers()
{
    static Covers cache;
    return cache;
}

// A missing or unreadable cover is cached as a null image, so the disk is
// not asked again until the cache is emptied.
juce::Image coverOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    auto& images = covers().images;
    if (auto hit = images.find (path); hit != images.end())
        return hit->second;

    // no least-recently-used order: when full, everything goes at once
    if (images.size() > kMostCovers)
        images.clear();

    juce::Image image;
    const auto art = Library::artFile (file);
    if (art.existsAsFile())
        image = juce::ImageFileFormat::loadFrom (art);
    images.emplace (path, image);
    return image;
}

void drawImage (juce::Graphics& g, juce::Rectangle<float> r, const juce::Path& shape,
                const juce::Image& image, float corner)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (shape);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float s = std::max (r.getWidth() / (float) image.getWidth(), r.getHeight() / (float) image.getHeight());
    const float w = (float) image.getWidth() * s, h = (float) image.getHeight() * s;
    g.drawImage (image, juce::Rectangle<float> (w, h).withCentre (r.getCentre()));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                            std::max (r.getHeight() - 1.0f, 0.0f), corner, 1.0f);
}

void drawRecord (juce::Graphics& g, juce::Rectangle<float> r, const juce::Path& shape, juce::Colour c)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillPath (shape);

    const float i = 0.16f * r.getWidth();
    juce::Rectangle<float> disc (r.getX() + i, r.getY() + i, std::max (r.getWidth() - 2 * i, 0.0f),
                                 std::max (r.getHeight() - 2 * i, 0.0f));
    g.setColour (c.withAlpha ((juce::uint8) 0x29));
    g.fillEllipse (disc);
    g.setColour (c.withAlpha ((juce::uint8) 0x73));
    g.drawEllipse (disc, 1.0f);

    const float gi = 0.18f * disc.getWidth();
    juce::Rectangle<float> groove (disc.getX() + gi, disc.getY() + gi, std::max (disc.getWidth() - 2 * gi, 0.0f),
                                   std::max (disc.getHeight() - 2 * gi, 0.0f));
    g.setColour (c.withAlpha ((juce::uint8) 0x40));
    g.drawEllipse (groove, 0.7f);

    g.setColour (c.withAlpha ((juce::uint8) 0xB2));
    g.fillEllipse (juce::Rectangle<float> (0.22f * disc.getWidth(), 0.22f * disc.getHeight()).withCentre (disc.getCentre()));
    g.setColour (p.panel);
    g.fillEllipse (juce::Rectangle<float> (2.5f, 2.5f).withCentre (disc.getCentre()));
}
} // namespace

void drawCover (juce::Graphics& g, juce::Rectangle<float> r, const juce::File& file,
                juce::Colour colour, float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    const auto image = coverOf (file);
    if (image.isValid())
        drawImage (g, r, shape, image, corner);
    else
        drawRecord (g, r, shape, colour);
}

void forgetCovers() { covers().images.clear(); }

int coversCached() { return (int) covers().images.size(); }

} // namespace corandel::ui
