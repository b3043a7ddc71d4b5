#include "ui/Cover.h"

#include "intake/ByteReaders.h"
#include "library/Library.h"
#include "library/Pictures.h"
#include "look/Palette.h"

#include <map>
#include <vector>

namespace corandel::ui
{
namespace
{
constexpr size_t kMostCovers = 600;
// The scanner writes covers of at most kArtSide x kArtSide as JPEG (some
// tens of kB); anything larger in the cache folder is not one of them and is
// not decoded inside a paint.
constexpr juce::int64 kMostCoverBytes = 1 << 20;
constexpr juce::int64 kMostCoverPixels = (juce::int64) Library::kArtSide * Library::kArtSide;

struct Covers
{
    std::map<juce::String, juce::Image> images;
};

Covers& covers()
{
    static Covers cache;
    return cache;
}

// Only a regular file (a FIFO would block the paint) of a cover's size, and
// only pictures whose header declares no more pixels than a cover has.
juce::Image readCover (const juce::File& art)
{
    if (! bytes::isRegularFile (art))
        return {};
    const auto size = art.getSize();
    if (size <= 0 || size > kMostCoverBytes)
        return {};
    juce::MemoryBlock data;
    if (! art.loadFileAsData (data) || (juce::int64) data.getSize() > kMostCoverBytes)
        return {};
    return pictures::decode (data.getData(), data.getSize(), kMostCoverPixels);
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

    const auto image = readCover (Library::artFile (file));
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

bool hasCover (const juce::File& file)
{
    return coverOf (file).isValid();
}

namespace
{
void drawCoverNow (juce::Graphics& g, juce::Rectangle<float> r, const juce::Image& image, juce::Colour colour,
                   float corner)
{
    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    if (image.isValid())
        drawImage (g, r, shape, image, corner);
    else
        drawRecord (g, r, shape, colour);
}

// Covers as drawn, rounded and scaled with high quality, for the places
// that draw them again and again at one size (a deck header repainted as
// its times move, the rows of a table): a repaint blits them.
struct Drawn
{
    juce::String path;
    int w, h, skin, generation;
    float corner, scale;
    juce::uint32 colour;
    const void* cover;   // the decoded picture it was drawn from, or none
    juce::Image image;
};
constexpr size_t kMostDrawn = 64;

std::vector<Drawn>& drawnCovers()
{
    static std::vector<Drawn> drawn;
    return drawn;
}

const juce::Image& drawnCover (const juce::String& path, juce::Rectangle<int> size, const juce::Image& cover,
                               juce::Colour colour, float corner, float scale)
{
    const auto same = [&] (const Drawn& d)
    {
        return d.path == path && d.w == size.getWidth() && d.h == size.getHeight() && d.skin == look::skinIndex()
               && d.generation == look::skinGeneration() && d.corner == corner && d.scale == scale
               && d.colour == colour.getARGB() && d.cover == (cover.isValid() ? cover.getPixelData() : nullptr);
    };
    auto& drawn = drawnCovers();
    for (const auto& d : drawn)
        if (same (d))
            return d.image;
    if (drawn.size() >= kMostDrawn)
        drawn.clear();
    juce::Image image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) size.getWidth() * scale)),
                       std::max (1, juce::roundToInt ((float) size.getHeight() * scale)), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        drawCoverNow (g, size.withZeroOrigin().toFloat(), cover, colour, corner);
    }
    drawn.push_back ({ path, size.getWidth(), size.getHeight(), look::skinIndex(), look::skinGeneration(), corner,
                       scale, colour.getARGB(), cover.isValid() ? cover.getPixelData() : nullptr, image });
    return drawn.back().image;
}
} // namespace

void drawCover (juce::Graphics& g, juce::Rectangle<float> r, const juce::File& file,
                juce::Colour colour, float corner)
{
    const auto image = coverOf (file);
    const auto whole = r.toNearestInt();
    if (whole.toFloat() != r || whole.isEmpty())
    {
        drawCoverNow (g, r, image, colour, corner);
        return;
    }
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto& drawn = drawnCover (file.getFullPathName(), whole, image, colour, corner, scale);
    g.setOpacity (1.0f);
    g.drawImageTransformed (drawn, juce::AffineTransform::scale (1.0f / scale).translated (r.getX(), r.getY()));
}

void forgetCovers()
{
    auto& images = covers().images;
    for (auto it = images.begin(); it != images.end();)
        it = it->second.isValid() ? std::next (it) : images.erase (it);
}

void clearCovers()
{
    covers().images.clear();
    drawnCovers().clear();
}

int coversCached() { return (int) covers().images.size(); }

} // namespace corandel::ui
