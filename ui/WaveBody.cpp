#include "ui/WaveBody.h"

#include "look/Palette.h"
#include "ui/WaveLook.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    constexpr double kBinsPerSecond = 150.0;
    // How many tiles past the right edge are drawn ahead and kept.
    constexpr std::int64_t kAhead = 2;
    // Columns drawn beyond each side of a tile, so glows and outlines run
    // on across the seam as if the tile were part of one long picture.
    constexpr int kPad = 6;

    std::int64_t floorDiv (std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

    float shaped (std::uint8_t value, float gain) { return std::pow (std::min (value / 255.0f * gain, 1.0f), 1.5f); }

    // The closed shape of one band, symmetric about cy; column k sits at x = k - kPad.
    juce::Path bandPath (const std::vector<float>& v, float cy)
    {
        juce::Path path;
        const int n = (int) v.size();
        path.preallocateSpace (2 * n + 4);
        path.startNewSubPath ((float) -kPad, cy - v[0]);
        for (int k = 1; k < n; ++k)
            path.lineTo ((float) (k - kPad), cy - v[(size_t) k]);
        for (int k = n - 1; k >= 0; --k)
            path.lineTo ((float) (k - kPad), cy + v[(size_t) k]);
        path.closeSubPath();
        return path;
    }

    // What a stroke of the given width along the low band's outline covers,
    // as a filled ring: the outline widened by half the pen above, narrowed
    // by it below. Filling it costs a fraction of building the stroke.
    juce::Path glowEnvelope (const std::vector<float>& v, float cy, float width)
    {
        const float hw = width / 2.0f;
        const int r = (int) std::ceil (hw), n = (int) v.size();
        std::vector<float> outer ((size_t) n), inner ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            float hi = v[(size_t) k], lo = hi;
            for (int j = std::max (0, k - r); j <= std::min (n - 1, k + r); ++j)
            {
                hi = std::max (hi, v[(size_t) j]);
                lo = std::min (lo, v[(size_t) j]);
            }
            outer[(size_t) k] = hi + hw;
            inner[(size_t) k] = std::max (0.0f, lo - hw);
        }
        auto path = bandPath (outer, cy);
        path.addPath (bandPath (inner, cy));
        path.setUsingNonZeroWinding (false);
        return path;
    }

    juce::ColourGradient bandGradient (juce::Colour c, float centreAlpha, float reach, float cy, float a, bool light)
    {
        const auto s = c.withMultipliedSaturation (light ? 1.1f : 1.35f);
        const auto ends = (light ? s : s.brighter (0.3f)).withAlpha ((juce::uint8) 255);
        const auto middle = (light ? s : s.darker (0.12f)).withAlpha (alphaByte (centreAlpha));
        juce::ColourGradient gradient (ends, 0.0f, cy - reach * a, ends, 0.0f, cy + reach * a, false);
        gradient.addColour (0.5, middle);
        return gradient;
    }

    // The 1-pixel outline of the low band as one span per column and side:
    // between column k's height and the next one's, where the line runs.
    void drawOutline (juce::Graphics& g, const std::vector<float>& v, float cy)
    {
        const int n = (int) v.size();
        for (int k = 0; k + 1 < n; ++k)
        {
            const float lo = std::min (v[(size_t) k], v[(size_t) k + 1]) - 0.5f;
            const float hi = std::max (v[(size_t) k], v[(size_t) k + 1]) + 0.5f;
            const float x = (float) (k - kPad);
            g.fillRect (juce::Rectangle<float> (x, cy - hi, 1.0f, hi - lo));
            g.fillRect (juce::Rectangle<float> (x, cy + lo, 1.0f, hi - lo));
        }
    }
} // namespace

void BandColumns::compute (const std::vector<WaveBin>& wave, const std::array<float, 3>& norms,
                           std::int64_t firstColumn, int count, double spp, float a)
{
    low.assign ((size_t) count, 0.0f);
    mid.assign ((size_t) count, 0.0f);
    high.assign ((size_t) count, 0.0f);
    const auto n = (std::int64_t) wave.size();

    for (int i = 0; i < count; ++i)
    {
        const double t0 = (double) (firstColumn + i) * spp;
        const auto b0 = std::max<std::int64_t> (0, (std::int64_t) std::floor (t0 * kBinsPerSecond));
        const auto b1 = std::min<std::int64_t> (n, (std::int64_t) std::ceil ((t0 + spp) * kBinsPerSecond));
        std::uint8_t L = 0, M = 0, H = 0;
        for (auto b = b0; b < b1; ++b)
        {
            const auto& bin = wave[(size_t) b];
            L = std::max (L, bin.low);
            M = std::max (M, bin.mid);
            H = std::max (H, bin.high);
        }
        low[(size_t) i] = shaped (L, norms[0]) * a;
        mid[(size_t) i] = shaped (M, norms[1]) * a * 0.74f;
        high[(size_t) i] = shaped (H, norms[2]) * a * 0.44f;
    }
}

juce::Image WaveBody::drawTile (const Track& track, const std::array<float, 3>& norms, std::int64_t tile, double spp,
                                int h, int deck)
{
    juce::Image image (juce::Image::ARGB, kTileWidth, std::max (h, 1), true);
    juce::Graphics g (image);
    const auto& p = look::pal();
    const float cy = (float) h / 2.0f, a = 0.47f * (float) h;

    BandColumns cols;
    cols.compute (track.analysis.wave, norms, tile * kTileWidth - kPad, kTileWidth + 2 * kPad, spp, a);
    const auto colours = bandColours (deck);
    const auto lowPath = bandPath (cols.low, cy);

    if (p.glow > 0)
    {
        const struct { float alpha, width; } passes[] { { 0.06f, 10.0f }, { 0.12f, 5.0f }, { 0.22f, 2.2f } };
        for (const auto& pass : passes)
        {
            g.setColour (colours.low.withAlpha (alphaByte (p.glow * pass.alpha)));
            g.fillPath (glowEnvelope (cols.low, cy, pass.width));
        }
    }

    g.setGradientFill (bandGradient (colours.low, std::min (p.fill + 0.2f, 1.0f), 1.0f, cy, a, p.light));
    g.fillPath (lowPath);
    g.setGradientFill (bandGradient (colours.mid, 1.0f, 0.74f, cy, a, p.light));
    g.fillPath (bandPath (cols.mid, cy));
    g.setColour (colours.high.withAlpha ((juce::uint8) 0xF2));
    g.fillPath (bandPath (cols.high, cy));

    g.setColour ((p.light ? colours.low : colours.low.brighter (0.8f)).withAlpha ((juce::uint8) 0xF2));
    drawOutline (g, cols.low, cy);
    return image;
}

WaveBody::Tile& WaveBody::tile (std::int64_t index)
{
    for (auto& t : tiles)
        if (t.index == index)
            return t;
    ++tilesDrawn;
    tiles.push_back ({ index, drawTile (*track, key.norms, index, key.spp, key.h, key.deck), {}, {} });
    return tiles.back();
}

void WaveBody::follow (const Track& t, const std::array<float, 3>& norms, double spp, int h, int deck,
                       std::int64_t shift, int w)
{
    const bool current = skin.second < 0;
    const Key now { &t, norms, spp, h, deck, current ? look::skinIndex() : skin.first,
                    current ? look::skinGeneration() : skin.second };
    if (! (now == key))
    {
        key = now;
        tiles.clear();
    }
    track = &t;
    const auto first = floorDiv (shift, kTileWidth), last = floorDiv (shift + std::max (w, 1) - 1, kTileWidth);
    std::erase_if (tiles, [&] (const Tile& x) { return x.index < first - 1 || x.index > last + kAhead; });
}

void WaveBody::draw (juce::Graphics& g, const Track& t, const std::array<float, 3>& norms, std::int64_t shift,
                     double spp, int w, int h, int deck)
{
    follow (t, norms, spp, h, deck, shift, w);
    const auto first = floorDiv (shift, kTileWidth), last = floorDiv (shift + std::max (w, 1) - 1, kTileWidth);
    for (auto k = first; k <= last; ++k)
        g.drawImageAt (tile (k).image, (int) (k * kTileWidth - shift), 0);
}

void WaveBody::compose (Tile& t, const juce::Image& ground, juce::Colour dim)
{
    const int h = t.image.getHeight();
    t.plain = juce::Image (juce::Image::RGB, kTileWidth, h, false);
    {
        juce::Graphics g (t.plain);
        g.setOpacity (1.0f);
        for (int x = 0; x < kTileWidth; x += std::max (ground.getWidth(), 1))
            g.drawImageAt (ground, x, 0);
        g.drawImageAt (t.image, 0, 0);
    }
    t.dimmed = t.plain.createCopy();
    juce::Graphics g (t.dimmed);
    g.setColour (dim);
    g.fillAll();
}

void WaveBody::drawOver (juce::Graphics& g, const juce::Image& ground, juce::Colour dim, float dimRight,
                         const Track& t, const std::array<float, 3>& norms, std::int64_t shift, double spp, int w,
                         int h, int deck)
{
    follow (t, norms, spp, h, deck, shift, w);
    if (composedDim != dim.getARGB())
    {
        composedDim = dim.getARGB();
        for (auto& x : tiles)
            x.plain = x.dimmed = {};
    }
    const auto first = floorDiv (shift, kTileWidth), last = floorDiv (shift + std::max (w, 1) - 1, kTileWidth);
    const int split = std::clamp ((int) std::floor (dimRight), 0, std::max (w, 0));
    g.setOpacity (1.0f);
    for (auto k = first; k <= last; ++k)
    {
        auto& x = tile (k);
        if (x.plain.isNull())
            compose (x, ground, dim);
        const int at = (int) (k * kTileWidth - shift);
        if (at < split)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (0, 0, split, h);
            g.drawImageAt (x.dimmed, at, 0);
        }
        if (at + kTileWidth > split)
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (split, 0, std::max (w - split, 0), h);
            g.drawImageAt (x.plain, at, 0);
        }
    }
    // A playing track needs a new tile every kTileWidth columns; drawing it
    // when it comes into view costs that frame a tile per lane, all at once
    // when the lanes run alike. Each deck draws the tile after next early,
    // in its own eighth of the tile's run past the needle.
    if ((shift - first * kTileWidth) / (kTileWidth / 8) == (2 * deck) % 8)
    {
        auto& next = tile (last + kAhead);
        if (next.plain.isNull())
            compose (next, ground, dim);
    }
    // the column the needle's half pixel falls in: dimmed by its share, as a fill would
    if (dimRight > (float) split && split < w)
    {
        g.setColour (dim);
        g.fillRect (juce::Rectangle<float> ((float) split, 0, dimRight - (float) split, (float) h));
    }
}
} // namespace corandel::ui
