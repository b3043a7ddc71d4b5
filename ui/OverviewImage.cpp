/*
 * Renders the track's waveform into the image that Overview::paint draws. rebuild goes through the
 * strip column by column: it takes the peak of each band over the column's share of the wave,
 * turns the peaks into a height and a tint, and fills a bar mirrored about the middle. A second,
 * shorter bar for the highs goes on top. fillSpan and blend write straight into the bitmap and
 * soften the fractional ends.
 */
#include "ui/Overview.h"

#include "look/Palette.h"
#include "ui/WaveLook.h"
#include "ui/WaveNorms.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
    // Blends colour c at the given alpha over one premultiplied pixel.
    void blend (juce::Image::BitmapData& data, int x, int y, juce::Colour c, float alpha)
    {
        if (alpha <= 0.0f)
            return;
        auto pixel = juce::PixelARGB (c.withMultipliedAlpha (std::min (alpha, 1.0f)).getPixelARGB());
        reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->blend (pixel);
    }

    // Fills the column span y0..y1 (fractional, edges covered in part) with
    // the colour that colourAt gives for a pixel centre.
    template <typename ColourAt>
    void fillSpan (juce::Image::BitmapData& data, int x, float y0, float y1, int h, ColourAt colourAt)
    {
        const int top = std::max (0, (int) std::floor (y0)), bottom = std::min (h, (int) std::ceil (y1));
        for (int y = top; y < bottom; ++y)
        {
            // A span from 2.25 to 4.5 covers row 2 by 0.75, row 3 in full and row 4 by 0.5, so
            // heights change smoothly instead of jumping by whole pixels.
            const float cover = std::min ((float) y + 1.0f, y1) - std::max ((float) y, y0);
            const auto c = colourAt ((float) y + 0.5f);
            blend (data, x, y, c, c.getFloatAlpha() * cover);
        }
    }
} // namespace

void Overview::rebuild()
{
    const int W = std::max (getWidth(), 1), H = std::max (getHeight(), 1);
    // Made before the track is tested: without a track a clear image of the right size still
    // exists, and paint does not ask for a rebuild each time.
    image = juce::Image (juce::Image::ARGB, W, H, true);
    if (track == nullptr)
        return;

    const auto& p = look::pal();
    const auto& wave = track->analysis.wave;
    const auto g = waveNorms (wave);
    const auto n = (std::int64_t) wave.size();
    const float hh = (float) H / 2.0f;
    const auto colours = bandColours (deck);
    const auto sparkle = colours.high.withAlpha ((juce::uint8) 0x8C);
    const float middleAlpha = std::min (p.fill + 0.1f, 1.0f);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int x = 0; x < W; ++x)
    {
        // Ten wave entries on 4 columns give column 0 entries 0 and 1, and column 1 entries 2 to
        // 4. With fewer entries than columns the + 1 makes neighbours share one instead of leaving
        // gaps, and an empty wave gives empty ranges.
        const auto b0 = (std::int64_t) ((double) x / W * (double) n);
        const auto b1 = std::min (n, std::max ((std::int64_t) ((double) (x + 1) / W * (double) n), b0 + 1));
        std::uint8_t L = 0, M = 0, Hi = 0;
        for (auto b = b0; b < b1; ++b)
        {
            L = std::max (L, wave[(size_t) b].low);
            M = std::max (M, wave[(size_t) b].mid);
            Hi = std::max (Hi, wave[(size_t) b].high);
        }
        const float l = std::min (L / 255.0f * g[0], 1.0f), m = std::min (M / 255.0f * g[1], 1.0f),
                    hi = std::min (Hi / 255.0f * g[2], 1.0f);
        // The power pushes quiet parts down so that loud ones stand out. On a 60 pixel strip a
        // full low band reaches 27.6 pixels each way, half of it only about 7.9.
        const float amp = std::pow (std::max ({ hi * 0.8f, m * 0.9f, l }), 1.8f) * hh * 0.92f;

        // the louder band tints the column
        const float wl = l * l, wm = m * m, wh = hi * hi, sum = wl + wm + wh + 1e-6f;
        const auto channel = [&] (float a, float b, float c) { return std::clamp ((a * wl + b * wm + c * wh) / sum, 0.0f, 1.0f); };
        const auto colour = juce::Colour::fromFloatRGBA (
            channel (colours.low.getFloatRed(), colours.mid.getFloatRed(), colours.high.getFloatRed()),
            channel (colours.low.getFloatGreen(), colours.mid.getFloatGreen(), colours.high.getFloatGreen()),
            channel (colours.low.getFloatBlue(), colours.mid.getFloatBlue(), colours.high.getFloatBlue()), 1.0f);
        const auto ends = p.light ? colour : colour.brighter (0.4f);
        const auto middle = (p.light ? colour : colour.darker (0.3f)).withAlpha (alphaByte (middleAlpha));

        if (amp > 0)
            fillSpan (data, x, hh - amp, hh + amp, H, [&] (float y)
            {
                const float along = std::abs ((y - (hh - amp)) / (2 * amp) - 0.5f) * 2.0f;   // 0 middle, 1 ends
                // The clamp matters at the tips, where the centre of a partly covered row can lie
                // outside the bar.
                return middle.interpolatedWith (ends, std::clamp (along, 0.0f, 1.0f));
            });

        // The highs reach at most half of the half height, 15 pixels each way on a 60 pixel strip.
        const float hl = std::pow (hi, 1.3f) * hh * 0.5f;
        if (hl > 0)
            fillSpan (data, x, hh - hl, hh + hl, H, [&] (float) { return sparkle; });
    }
}
} // namespace corandel::ui
