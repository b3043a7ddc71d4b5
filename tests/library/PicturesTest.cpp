/*
 * Checks that pictures::decode turns bytes in memory into the right pixels and copes with damaged
 * or oversized input. GIF bytes come from the small encoder here, PNG and JPEG bytes from JUCE's
 * own writers. The GIF tests compare decoded pixels with a colour table that must stay in the
 * order of the encoder's palette. Loops over shortened data ignore the result, as they only need
 * the call to return.
 */
#include "library/Pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace corandel
{
namespace
{

// Far more pixels than any image here has, so the limit matters only where a test passes a smaller
// one.
constexpr juce::int64 kPlenty = 1 << 20;

// A GIF of 2-bit indices with a four-colour palette (red, green, blue,
// white). Its LZW data sends a clear code before every index, which keeps the
// codes three bits wide: a valid stream any reader must take.
std::vector<juce::uint8> gif (int width, int height, const std::vector<int>& indices, bool interlaced,
                              int transparent = -1)
{
    // Sizes are two bytes, low byte first, with the high byte fixed at 0, so width and height must
    // stay below 256. 0x81 announces a global palette of four entries, the twelve bytes that
    // follow.
    std::vector<juce::uint8> out = { 'G', 'I', 'F', '8', '9', 'a', (juce::uint8) width, 0, (juce::uint8) height, 0,
                                     0x81, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255 };
    // The graphic control block has to come before the image it applies to; its flag 1 says that
    // the transparent index is in use.
    if (transparent >= 0)
        out.insert (out.end(), { '!', 0xf9, 4, 1, 0, 0, (juce::uint8) transparent, 0 });
    out.insert (out.end(), { ',', 0, 0, 0, 0, (juce::uint8) width, 0, (juce::uint8) height, 0,
                             (juce::uint8) (interlaced ? 0x40 : 0), 2 });
    std::vector<juce::uint8> lzw;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs three-bit codes from the lowest bit up and moves each full byte out. Codes 4 and 3
    // give 4 + (3 << 3) = 28 in six bits; the next code fills the byte and leaves one bit over.
    auto put = [&] (int code) {
        bits |= (std::uint32_t) code << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            lzw.push_back ((juce::uint8) bits);
    };
    for (int index : indices)
    {
        // With two-bit indices, 4 is the clear code and 5 ends the data.
        put (4);
        put (index);
    }
    put (5);
    if (count > 0)
        lzw.push_back ((juce::uint8) bits);
    // One sub-block holds all the data and its length is a single byte, so at most 255 bytes fit.
    // At six bits an index plus three for the end code, that is 339 indices.
    out.push_back ((juce::uint8) lzw.size());
    out.insert (out.end(), lzw.begin(), lzw.end());
    out.insert (out.end(), { 0, ';' });
    return out;
}

juce::Image decoded (const std::vector<juce::uint8>& bytes, juce::int64 maxPixels = kPlenty)
{
    return pictures::decode (bytes.data(), bytes.size(), maxPixels);
}

const juce::Colour kColours[] = { juce::Colour (0xffff0000), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff),
                                  juce::Colour (0xffffffff) };

TEST (Pictures, GifFramesPlainAndInterlaced)
{
    const auto plain = decoded (gif (3, 2, { 0, 1, 2, 3, 2, 1 }, false));
    ASSERT_TRUE (plain.isValid());
    ASSERT_EQ (plain.getWidth(), 3);
    ASSERT_EQ (plain.getHeight(), 2);
    const int expected[2][3] = { { 0, 1, 2 }, { 3, 2, 1 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (plain.getPixelAt (x, y), kColours[expected[y][x]]) << x << "," << y;

    // One column of five rows, sent in the order 0, 4, 2, 1, 3.
    const auto interlaced = decoded (gif (1, 5, { 0, 1, 2, 3, 0 }, true));
    ASSERT_TRUE (interlaced.isValid());
    // Indexed by row: the second index sent, 1, belongs to row 4, the third to row 2, the fourth
    // to row 1 and the last to row 3.
    const int rows[] = { 0, 3, 2, 0, 1 };
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ (interlaced.getPixelAt (0, y), kColours[rows[y]]) << y;

    // Index 1 is the transparent one, so the first pixel loses its alpha and the second keeps its
    // colour.
    const auto clear = decoded (gif (2, 1, { 1, 2 }, false, 1));
    ASSERT_TRUE (clear.isValid());
    EXPECT_EQ (clear.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (clear.getPixelAt (1, 0), kColours[2]);
}

TEST (Pictures, DamagedGifsKeepWhatTheyHaveOrGiveNothing)
{
    auto whole = gif (2, 2, { 3, 3, 3, 3 }, false);
    auto cut = whole;
    // The four codes pairs and the end code take 27 bits, so four bytes. The cut removes the
    // trailer, the terminator and two of these; the 16 bits left hold two whole clear-and-index
    // pairs, enough for the top row only.
    cut.resize (cut.size() - 4);   // inside the image data's one sub-block
    const auto partial = decoded (cut);
    ASSERT_TRUE (partial.isValid());
    EXPECT_EQ (partial.getPixelAt (0, 0), kColours[3]);
    EXPECT_EQ (partial.getPixelAt (1, 1), juce::Colours::black);   // never sent

    auto wideCodes = whole;
    // Byte 35 follows 13 bytes of header, 12 of palette and 10 of image descriptor. A change to
    // what gif() writes before it moves this index.
    wideCodes[35] = 9;   // an LZW code size past the 256-colour palette
    EXPECT_FALSE (decoded (wideCodes).isValid());
    EXPECT_FALSE (decoded (whole, 3).isValid());   // more pixels than allowed

    for (size_t n = 0; n < whole.size(); ++n)   // every cut point, no crash
        decoded (std::vector<juce::uint8> (whole.begin(), whole.begin() + (long) n));
}

TEST (Pictures, PngAndJpegRoundTrip)
{
    juce::Image source (juce::Image::ARGB, 4, 3, true);
    source.setPixelAt (1, 1, juce::Colour (0x80ff0000));
    source.setPixelAt (2, 2, juce::Colour (0xff00ff00));
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (source, png));
    const auto fromPng = pictures::decode (png.getData(), png.getDataSize(), kPlenty);
    ASSERT_TRUE (fromPng.isValid());
    EXPECT_EQ (fromPng.getWidth(), 4);
    // Half-clear red; premultiplied in memory, so a step or two of rounding.
    EXPECT_EQ (fromPng.getPixelAt (1, 1).getAlpha(), 0x80);
    // Both sides have been through premultiplied storage, so the source is read back too instead
    // of comparing with 0xff.
    EXPECT_NEAR (fromPng.getPixelAt (1, 1).getRed(), source.getPixelAt (1, 1).getRed(), 4);
    EXPECT_EQ (fromPng.getPixelAt (1, 1).getGreen(), 0);
    EXPECT_EQ (fromPng.getPixelAt (2, 2), juce::Colour (0xff00ff00));
    EXPECT_EQ (fromPng.getPixelAt (0, 0).getAlpha(), 0);
    // The image has 4 x 3 = 12 pixels, one more than this limit.
    EXPECT_FALSE (pictures::decode (png.getData(), png.getDataSize(), 11).isValid());

    juce::Image opaque (juce::Image::RGB, 16, 8, false);
    // One flat colour keeps JPEG loss small, so a tolerance of 6 per channel is enough.
    opaque.clear (opaque.getBounds(), juce::Colour (0xff2040c0));
    juce::MemoryOutputStream jpeg;
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (opaque, jpeg));
    const auto fromJpeg = pictures::decode (jpeg.getData(), jpeg.getDataSize(), kPlenty);
    ASSERT_TRUE (fromJpeg.isValid());
    EXPECT_EQ (fromJpeg.getHeight(), 8);
    const auto c = fromJpeg.getPixelAt (5, 5);
    EXPECT_NEAR (c.getRed(), 0x20, 6);
    EXPECT_NEAR (c.getGreen(), 0x40, 6);
    EXPECT_NEAR (c.getBlue(), 0xc0, 6);

    // Cut anywhere, neither decoder crashes; a JPEG cut inside its header
    // gives nothing.
    for (size_t n = 0; n < png.getDataSize(); n += 7)
        pictures::decode (png.getData(), n, kPlenty);
    for (size_t n = 0; n < jpeg.getDataSize(); n += 7)
        pictures::decode (jpeg.getData(), n, kPlenty);
    EXPECT_FALSE (pictures::decode (jpeg.getData(), 30, kPlenty).isValid());
}

} // namespace
} // namespace corandel
