/*
 * Checks cover drawing by painting into a small off-screen image and reading single pixels back.
 * Each test gets its own temporary folder and an empty cover cache, writes whatever art file it
 * needs, then draws. The pixel tells whether the art or the placeholder was painted, and
 * coversCached() tells what the draw left behind. The cache outlives a draw, so the order of
 * writing, drawing and emptying decides the result.
 */
#include "ui/Cover.h"

#include "library/Folders.h"
#include "library/Library.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace corandel;

namespace
{
// Largest difference in one channel, not a sum: (10, 20, 30) against (12, 20, 25) gives 5. Alpha
// is ignored.
int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

class CoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::createTempFile ("corandel-covers");
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        Library::cacheFolder().createDirectory();
        // The count checks need a cache that starts at 0, whatever ran before in this process.
        ui::clearCovers();
    }
    void TearDown() override
    {
        ui::clearCovers();
        root.deleteRecursively();
    }

    // A track file with a square cover art file: left half red, right half blue.
    juce::File trackWithCover (const juce::String& name, int side = 100)
    {
        auto track = root.getChildFile (name);
        track.create();
        juce::Image art (juce::Image::RGB, side, side, true);
        juce::Graphics g (art);
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::blue);
        // The blue part takes the odd pixel: side 101 gives 50 red columns and 51 blue.
        g.fillRect (side / 2, 0, side - side / 2, side);
        auto file = Library::artFile (track);
        file.getParentDirectory().createDirectory();
        // FileOutputStream appends to an existing file, so use a name for art only once per test.
        // The stream is flushed when it goes out of scope, before the caller draws.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (art, out);
        return track;
    }

    // The image starts fully transparent, so a pixel that drawCover leaves alone reads alpha 0.
    juce::Image draw (juce::Rectangle<float> r, const juce::File& file, float corner = 0)
    {
        juce::Image image (juce::Image::ARGB, 80, 40, true);
        juce::Graphics g (image);
        ui::drawCover (g, r, file, juce::Colours::lime, corner);
        return image;
    }

    // Declared first, so JUCE is up before the other members and SetUp(), and goes down last.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File root;
};
} // namespace

TEST_F (CoverTest, EmptyFileDrawsTheRecordAndCachesNothing)
{
    const auto image = draw ({ 0, 0, 40, 40 }, {});
    EXPECT_EQ (ui::coversCached(), 0);
    // the spindle in the panel colour at the centre, the label around it
    EXPECT_LE (distance (image.getPixelAt (20, 20), look::pal().panel), 6);
    EXPECT_GT (image.getPixelAt (20, 17).getGreen(), 150);
}

TEST_F (CoverTest, MissingCoverIsCachedAsNone)
{
    auto track = root.getChildFile ("plain.wav");
    track.create();
    draw ({ 0, 0, 40, 40 }, track);
    EXPECT_EQ (ui::coversCached(), 1);
    // a cover written later is seen only after the cache is emptied
    auto withArt = trackWithCover ("plain.wav");
    // Same path as the first draw, so the cached "none" answers although the art now exists.
    EXPECT_LE (distance (draw ({ 0, 0, 40, 40 }, withArt).getPixelAt (3, 20), look::pal().raised), 4);
    ui::forgetCovers();
    EXPECT_EQ (draw ({ 0, 0, 40, 40 }, withArt).getPixelAt (5, 20), juce::Colours::red);
}

TEST_F (CoverTest, SquareCoverFillsAWideRectangleCutAtTopAndBottom)
{
    const auto track = trackWithCover ("wide.wav");
    // The 100 px square is scaled to 80 x 80 and loses 20 px at top and bottom. Fitted inside
    // instead, it would cover only x 20 to 60 and miss both sampled points.
    const auto image = draw ({ 0, 0, 80, 40 }, track);
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (77, 37), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 255);   // corner 0: square corners
}

TEST_F (CoverTest, The602ndPathEmptiesTheCache)
{
    // None of these files exists; a missing cover takes a cache entry too.
    for (int i = 0; i < 601; ++i)
        draw ({ 0, 0, 8, 8 }, root.getChildFile ("t" + juce::String (i) + ".wav"));
    EXPECT_EQ (ui::coversCached(), 601);
    draw ({ 0, 0, 8, 8 }, root.getChildFile ("last.wav"));
    // The one entry left is last.wav itself, stored after the emptying.
    EXPECT_EQ (ui::coversCached(), 1);
}

TEST_F (CoverTest, ARefreshKeepsDecodedCoversAndForgetsTheMissingOnes)
{
    const auto withArt = trackWithCover ("kept.wav");
    auto plain = root.getChildFile ("plain.wav");
    plain.create();
    draw ({ 0, 0, 40, 40 }, withArt);
    draw ({ 0, 0, 40, 40 }, plain);
    EXPECT_EQ (ui::coversCached(), 2);

    // the decoded cover is not read again: gone from the disk, it still shows
    Library::artFile (withArt).deleteFile();
    ui::forgetCovers();
    // Only the entry for plain.wav, which had no art, is gone.
    EXPECT_EQ (ui::coversCached(), 1);
    EXPECT_EQ (draw ({ 0, 0, 40, 40 }, withArt).getPixelAt (5, 20), juce::Colours::red);
    ui::clearCovers();
    EXPECT_EQ (ui::coversCached(), 0);
}

// Files in the cache folder that no scan wrote: the placeholder, and the
// paint neither blocks nor decodes a picture larger than a cover.
TEST_F (CoverTest, OnlyCoverSizedRegularFilesAreDecoded)
{
    const auto raised = look::pal().raised;
    // Samples near the left edge, where art from trackWithCover() is red. Answers are cached by
    // path, so each case below needs a new track name.
    const auto placeholder = [&] (const juce::File& track) {
        return distance (draw ({ 0, 0, 40, 40 }, track).getPixelAt (3, 20), raised) <= 4;
    };

    auto empty = root.getChildFile ("empty.wav");
    empty.create();
    Library::artFile (empty).create();
    EXPECT_TRUE (placeholder (empty));

    auto garbage = root.getChildFile ("garbage.wav");
    garbage.create();
    Library::artFile (garbage).replaceWithText ("not a picture");
    EXPECT_TRUE (placeholder (garbage));

    // The two sizes pin the limit: kArtSide itself is still decoded, one pixel more is not.
    EXPECT_TRUE (placeholder (trackWithCover ("large.wav", Library::kArtSide + 1)));
    EXPECT_FALSE (placeholder (trackWithCover ("largest.wav", Library::kArtSide)));

    auto big = root.getChildFile ("big.wav");
    big.create();
    // 2 << 20 is 2,097,152 bytes, all zero.
    juce::MemoryBlock bytes (2 << 20, true);
    Library::artFile (big).replaceWithData (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (placeholder (big));

    auto fifo = root.getChildFile ("fifo.wav");
    fifo.create();
    // An ASSERT, because without the FIFO the cover would just be missing and the placeholder
    // check would pass for the wrong reason.
    ASSERT_EQ (mkfifo (Library::artFile (fifo).getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (placeholder (fifo));   // a FIFO opened for reading would block here
}
