#include "StrokedWave.h"
#include "WaveRig.h"
#include "ui/ScrollingWave.h"
#include "ui/WaveNorms.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel;

// The lanes as the main window shows them, a deck panel's wave, and the band
// body beside the way it was first drawn, for every skin.
class WavePictures : public test::ViewRig
{
protected:
    WavePictures()
    {
        for (int d = 0; d < 4; ++d)
        {
            publish (d, test::musicTrack (360, 120 + 2 * d, 0.1 * d), 60 + 13 * d);
            auto& s = status (d);
            s.cue = 58 + 13 * d;
            s.hot[0] = 62 + 13 * d;
            s.hot[3] = 64.5 + 13 * d;
            s.audible = d % 2 == 0;
        }
        status (1).loopIn = 70;
        status (1).loopOut = 72;
        status (1).loopActive = true;
        status (2).firstBeat = 0.2 + 0.035;   // a moved grid: the pill
        status (3).bpm = 132;                 // playing faster than its grid
        status (0).rollReturn = 62.5;
    }

    juce::Image lanes (int w, int h)
    {
        juce::Image sheet (juce::Image::ARGB, w, 4 * h, true);
        juce::Graphics g (sheet);
        for (int d = 0; d < 4; ++d)
        {
            ui::ScrollingWave wave (engine, d);
            wave.strip = true;
            wave.setBounds (0, 0, w, h);
            wave.refresh();
            g.drawImageAt (test::renderOffscreen (wave), 0, d * h);
        }
        return sheet;
    }
};

TEST_F (WavePictures, LanesPerSkin)
{
    for (int skin = 0; skin < (int) look::skins().size(); ++skin)
    {
        look::skinIndex() = skin;
        const auto small = lanes (1416, 56), big = lanes (1896, 110);
        ui::ScrollingWave deckWave (engine, 1);
        deckWave.zoom = 8;
        deckWave.setBounds (0, 0, 452, 22);
        deckWave.refresh();
        const auto tiny = test::renderOffscreen (deckWave);

        juce::Image sheet (juce::Image::RGB, 1896, small.getHeight() + big.getHeight() + 22 + 20, true);
        juce::Graphics g (sheet);
        g.fillAll (look::pal().panel);
        g.drawImageAt (small, 0, 0);
        g.drawImageAt (big, 0, small.getHeight() + 10);
        g.drawImageAt (tiny, 0, small.getHeight() + big.getHeight() + 20);
        const auto name = juce::String (juce::CharPointer_UTF8 (look::pal().name)).toLowerCase()
                              .retainCharacters ("abcdefghijklmnopqrstuvwxyz");
        test::keepPicture (sheet, "lanes-" + juce::String (skin) + "-" + name + ".png");

        // every lane drew its body: the loud kicks reach well off the centre line
        for (int d = 0; d < 4; ++d)
            EXPECT_GT (look::test::distance (small.getPixelAt (710, d * 56 + 8), small.getPixelAt (5, d * 56 + 50)), 0)
                << look::pal().name << " " << d;
    }
}

// The first drawing and the cached one, on one ground, lane by lane.
TEST_F (WavePictures, CachedBodyLooksLikeTheStrokedOne)
{
    const int w = 1416, h = 56;
    const auto track = engine.trackOf (0);
    const auto norms = ui::waveNorms (track->analysis.wave);
    const double spp = 12.0 / w;
    const auto shift = (std::int64_t) std::floor (60.0 / spp - w / 2.0 + 0.5);

    for (int skin = 0; skin < (int) look::skins().size(); ++skin)
    {
        look::skinIndex() = skin;
        const auto body = [&] (bool stroked)
        {
            juce::Image image (juce::Image::RGB, w, h, true);
            juce::Graphics g (image);
            g.fillAll (look::pal().background);
            if (stroked)
                test::strokedBody (g, *track, norms, shift, spp, w, h, 0);
            else
            {
                ui::WaveBody cached;
                cached.draw (g, *track, norms, shift, spp, w, h, 0);
            }
            return image;
        };
        const auto before = body (true), after = body (false);

        // close on average, and nowhere a whole shape away
        double sum = 0;
        int far = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 2; x < w - 2; ++x)
            {
                const int d = look::test::distance (before.getPixelAt (x, y), after.getPixelAt (x, y));
                sum += d;
                far += d > 60 ? 1 : 0;
            }
        const double mean = sum / ((w - 4) * h);
        // (the outline's spans put a steep edge's pixel in one column where the
        // stroke shares it between two: the kick tops differ by that)
        EXPECT_LT (mean, 6.0) << look::pal().name;
        EXPECT_LT (far, w * h / 100) << look::pal().name;

        if (skin == 0 || skin == 5 || skin == 2)
        {
            // top: as first drawn; below: cached; then both at 4x over 300 px
            juce::Image sheet (juce::Image::RGB, w, 2 * h + 10 + 2 * 4 * h + 10, true);
            juce::Graphics g (sheet);
            g.fillAll (look::pal().panel);
            g.drawImageAt (before, 0, 0);
            g.drawImageAt (after, 0, h + 10);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImage (before, 0, 2 * h + 20, 1200, 4 * h, 560, 0, 300, h);
            g.drawImage (after, 0, 2 * h + 20 + 4 * h, 1200, 4 * h, 560, 0, 300, h);
            test::keepPicture (sheet, "wave-compare-" + juce::String (skin) + ".png");
        }
    }
}

} // namespace
