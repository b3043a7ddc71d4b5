// The first frame of a GIF. JUCE's own GIF reader indexes before and past
// its code buffer and past its palette on damaged files, so this one reads
// every byte through bounds checks and stops at the first inconsistency,
// keeping what was decoded so far.

#include "library/Pictures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace corandel::pictures
{
namespace
{

struct Reader
{
    const juce::uint8* p;
    std::size_t size;
    std::size_t at = 0;

    bool has (std::size_t n) const { return n <= size - at; }
    int byte() { return at < size ? p[at++] : -1; }
    int le16() { const int lo = byte(), hi = byte(); return lo < 0 || hi < 0 ? -1 : lo | (hi << 8); }

    // Appends a run of sub-blocks (each a length byte and its bytes, ended
    // by a zero length) to `out`; false when the run is cut off, with what
    // there was appended.
    bool blocks (std::vector<juce::uint8>& out)
    {
        for (;;)
        {
            const int n = byte();
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            const auto take = std::min ((std::size_t) n, size - at);
            out.insert (out.end(), p + at, p + at + take);
            at += take;
            if (take < (std::size_t) n)
                return false;
        }
    }
};

using Palette = std::array<juce::PixelARGB, 256>;

bool readPalette (Reader& in, int flags, Palette& palette)
{
    if ((flags & 0x80) == 0)
        return true;
    const int count = 2 << (flags & 7);
    if (! in.has ((std::size_t) count * 3))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const auto r = (juce::uint8) in.byte(), g = (juce::uint8) in.byte(), b = (juce::uint8) in.byte();
        palette[(size_t) i].setARGB (0xff, r, g, b);
    }
    return true;
}

// LZW codes of `minimum` + 1 to 12 bits, least significant bit first, into
// palette indices; stops when `count` indices are out or the data ends.
std::vector<juce::uint8> decompress (const std::vector<juce::uint8>& data, int minimum, std::size_t count)
{
    constexpr int kMaxCodes = 4096;
    std::vector<std::int16_t> prefix (kMaxCodes, -1);
    std::vector<juce::uint8> suffix (kMaxCodes), first (kMaxCodes);
    std::vector<juce::uint8> stack;
    stack.reserve (kMaxCodes);
    std::vector<juce::uint8> out;
    out.reserve (count);

    const int clear = 1 << minimum, end = clear + 1;
    for (int i = 0; i < clear; ++i)
        suffix[(size_t) i] = first[(size_t) i] = (juce::uint8) i;

    int width = minimum + 1, next = clear + 2, previous = -1;
    std::size_t bit = 0;
    const std::size_t bits = data.size() * 8;

    while (out.size() < count && bit + (std::size_t) width <= bits)
    {
        int code = 0;
        for (int j = 0; j < width; ++j, ++bit)
            code |= ((data[bit >> 3] >> (bit & 7)) & 1) << j;

        if (code == clear)
        {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            break;

        int walk = code;
        if (previous < 0)
        {
            if (code >= clear)
                break;
        }
        else if (code > next || (code == next && next >= kMaxCodes))
        {
            break;   // a code not yet defined
        }
        else
        {
            const auto head = code < next ? first[(size_t) code] : first[(size_t) previous];
            if (code == next)
            {
                stack.push_back (head);
                walk = previous;
            }
            if (next < kMaxCodes)
            {
                prefix[(size_t) next] = (std::int16_t) previous;
                suffix[(size_t) next] = head;
                first[(size_t) next] = first[(size_t) previous];
                ++next;
                if (next == (1 << width) && width < 12)
                    ++width;
            }
        }

        for (int c = walk; c >= 0 && stack.size() < (size_t) kMaxCodes + 1; c = prefix[(size_t) c])
            stack.push_back (suffix[(size_t) c]);
        while (! stack.empty() && out.size() < count)
        {
            out.push_back (stack.back());
            stack.pop_back();
        }
        stack.clear();
        previous = code;
    }
    return out;
}

// The frame's row for the n-th row of data, in the four passes of an
// interlaced image.
int rowFor (int n, int height, bool interlaced)
{
    if (! interlaced)
        return n;
    const int starts[] = { 0, 4, 2, 1 }, steps[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass)
    {
        const int rows = (height - starts[pass] + steps[pass] - 1) / steps[pass];
        if (n < rows)
            return starts[pass] + n * steps[pass];
        n -= juce::jmax (rows, 0);
    }
    return -1;
}

} // namespace

juce::Image decodeGif (const void* data, std::size_t size, juce::int64 maxPixels)
{
    Reader in { static_cast<const juce::uint8*> (data), size };
    if (! in.has (13) || (std::memcmp (in.p, "GIF87a", 6) != 0 && std::memcmp (in.p, "GIF89a", 6) != 0))
        return {};
    in.at = 10;
    const int screenFlags = in.byte();
    in.at = 13;

    Palette global {};
    if (! readPalette (in, screenFlags, global))
        return {};

    int transparent = -1;
    for (;;)
    {
        const int c = in.byte();
        if (c == '!')
        {
            const int label = in.byte();
            std::vector<juce::uint8> extension;
            if (! in.blocks (extension))
                return {};
            if (label == 0xf9 && extension.size() >= 4 && (extension[0] & 1) != 0)
                transparent = extension[3];
            continue;
        }
        if (c != ',')
            return {};   // the trailer, the end or garbage: no frame

        in.le16();   // left
        in.le16();   // top
        const int width = in.le16(), height = in.le16(), flags = in.byte();
        if (width <= 0 || height <= 0 || flags < 0 || (juce::int64) width * height > maxPixels)
            return {};
        Palette palette = global;
        if (! readPalette (in, flags, palette))
            return {};
        const int minimum = in.byte();
        if (minimum < 1 || minimum > 8)
            return {};

        std::vector<juce::uint8> lzw;
        in.blocks (lzw);   // a cut-off file keeps the rows it has
        const auto indices = decompress (lzw, minimum, (std::size_t) width * (std::size_t) height);

        if (transparent >= 0)
            palette[(size_t) transparent] = juce::PixelARGB (0, 0, 0, 0);
        juce::Image image (transparent >= 0 ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (std::size_t i = 0; i < indices.size(); ++i)
        {
            const int y = rowFor ((int) (i / (std::size_t) width), height, (flags & 0x40) != 0);
            if (y < 0 || y >= height)
                break;
            pixels.setPixelColour ((int) (i % (std::size_t) width), y, juce::Colour (palette[indices[i]]));
        }
        return image;
    }
}

} // namespace corandel::pictures
