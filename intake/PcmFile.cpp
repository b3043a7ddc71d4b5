// WAV and AIFF samples read without JUCE's reader: its read goes through
// small stream reads into 32-bit integers and a second pass to float, which
// was most of a 6-minute track's load.

#include "intake/PcmFile.h"

#include "intake/ByteReaders.h"

#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace corandel::pcm
{
namespace
{

// Bounds the walk over a file of many tiny chunks; a real file has a few.
constexpr int kMaxChunks = 4096;
constexpr int kBlockBytes = 256 * 1024;
// Above this (23 s at 44.1 kHz) two threads share the work.
constexpr int kSplitFrames = 1 << 20;

// Where the frames are and how they are stored.
struct Layout
{
    std::int64_t start = 0;          // byte offset of the first frame
    std::int64_t declaredFrames = 0; // as JUCE's reader counts them from the chunk sizes
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    bool littleEndian = true;

    int bytesPerFrame() const { return channels * (bits / 8); }
};

// Exact reads at a position of a file already open.
struct Source
{
    juce::FileInputStream& in;

    bool at (std::uint64_t pos, std::uint8_t* dest, int n)
    {
        return pos <= std::uint64_t (in.getTotalLength()) && in.setPosition (juce::int64 (pos))
               && in.read (dest, n) == n;
    }
};

bool isTag (const std::uint8_t* p, const char* tag)
{
    return std::memcmp (p, tag, 4) == 0;
}

bool isPlain (int bits, bool isFloat)
{
    return isFloat ? bits == 32 : (bits == 16 || bits == 24 || bits == 32);
}

// The "fmt " chunk: plain integer or float PCM, or the extensible form of
// either. Anything else is left to JUCE.
bool readWavFormat (Source& source, std::uint64_t body, std::uint32_t length, Layout& layout)
{
    static constexpr std::uint8_t kGuidTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    std::uint8_t f[40];
    if (length < 16 || ! source.at (body, f, 16))
        return false;
    auto format = bytes::le16 (f);
    layout.channels = int (bytes::le16 (f + 2));
    layout.bits = int (bytes::le16 (f + 14));
    if (format == 0xfffe)
    {
        if (length < 40 || ! source.at (body, f, 40) || std::memcmp (f + 28, kGuidTail, 12) != 0)
            return false;
        format = bytes::le32 (f + 24);
    }
    if (format != 1 && format != 3)
        return false;
    layout.isFloat = format == 3;
    return true;
}

// The chunk walk of JUCE's WAV reader (RIFF only): the same padding and the
// same end. One format and one data chunk, the format first.
std::optional<Layout> walkWav (Source& source)
{
    std::uint8_t head[12];
    if (! source.at (0, head, 12) || ! isTag (head, "RIFF") || ! isTag (head + 8, "WAVE"))
        return {};
    const std::uint64_t end = std::uint64_t (bytes::le32 (head + 4)) + 8;

    Layout layout;
    bool haveFormat = false, haveData = false;
    std::uint64_t pos = 12;
    std::uint8_t chunk[8];
    for (int n = 0; pos < end && source.at (pos, chunk, 8); ++n)
    {
        if (n == kMaxChunks)
            return {};
        const auto length = bytes::le32 (chunk + 4);
        const auto body = pos + 8;
        if (isTag (chunk, "fmt "))
        {
            if (haveFormat || ! readWavFormat (source, body, length, layout))
                return {};
            haveFormat = true;
        }
        else if (isTag (chunk, "data"))
        {
            if (haveData || ! haveFormat || ! isPlain (layout.bits, layout.isFloat) || layout.channels < 1)
                return {};
            layout.start = std::int64_t (body);
            layout.declaredFrames = length / std::uint32_t (layout.bytesPerFrame());
            haveData = true;
        }
        pos = body + length + (length & 1);
    }
    if (! haveData)
        return {};
    return layout;
}

// The "COMM" chunk: channels, frames, bits and, in AIFF-C, the byte order
// or float.
bool readAiffCommon (Source& source, std::uint64_t body, std::uint32_t length, Layout& layout)
{
    std::uint8_t c[22];
    if (! source.at (body, c, 18))
        return false;
    layout.channels = int (bytes::be16 (c));
    layout.declaredFrames = std::int32_t (bytes::be32 (c + 2));
    layout.bits = int (bytes::be16 (c + 6));
    layout.littleEndian = false;
    if (length <= 18)
        return true;
    if (! source.at (body + 18, c + 18, 4))
        return false;
    const auto* kind = c + 18;
    layout.littleEndian = isTag (kind, "sowt");
    layout.isFloat = isTag (kind, "fl32") || isTag (kind, "FL32");
    return layout.littleEndian || layout.isFloat || isTag (kind, "NONE") || isTag (kind, "twos");
}

// The chunk walk of JUCE's AIFF reader: a signed FORM size, chunks padded
// to even offsets, a version chunk that ends the walk, and a sound chunk
// whose length (offset and block size included) caps the common chunk's
// frame count. One common chunk, then one sound chunk.
std::optional<Layout> walkAiff (Source& source)
{
    std::uint8_t head[12];
    if (! source.at (0, head, 12) || ! isTag (head, "FORM") || ! (isTag (head + 8, "AIFF") || isTag (head + 8, "AIFC")))
        return {};
    const std::int64_t end = 8 + std::int64_t (std::int32_t (bytes::be32 (head + 4)));

    Layout layout;
    bool haveCommon = false, haveSound = false;
    std::int64_t pos = 12;
    std::uint8_t chunk[8];
    for (int n = 0; pos < end && source.at (std::uint64_t (pos), chunk, 8); ++n)
    {
        if (n == kMaxChunks)
            return {};
        const auto length = bytes::be32 (chunk + 4);
        const auto body = pos + 8;
        std::uint8_t word[4];
        if (isTag (chunk, "FVER"))
        {
            if (source.at (std::uint64_t (body), word, 4) && bytes::be32 (word) != 0 && bytes::be32 (word) != 0xa2805140)
                break;
        }
        else if (isTag (chunk, "COMM"))
        {
            if (haveCommon || ! readAiffCommon (source, std::uint64_t (body), length, layout))
                return {};
            haveCommon = true;
        }
        else if (isTag (chunk, "SSND"))
        {
            if (haveSound || ! haveCommon || ! isPlain (layout.bits, layout.isFloat) || layout.channels < 1
                || ! source.at (std::uint64_t (body), word, 4) || std::int32_t (bytes::be32 (word)) < 0)
                return {};
            layout.start = body + 8 + std::int64_t (bytes::be32 (word));
            layout.declaredFrames = std::min<std::int64_t> (layout.declaredFrames, length / std::uint32_t (layout.bytesPerFrame()));
            haveSound = true;
        }
        const auto chunkEnd = body + std::int64_t (length);
        pos = chunkEnd + (chunkEnd & 1);
    }
    if (! haveSound)
        return {};
    return layout;
}

// One sample to float as JUCE has it: integers widened to 32 bits, then
// scaled by 2^-31 (exact for 16 and 24 bits); float bits copied.
template <int Bits, bool IsFloat, bool Little>
struct Sample
{
    static constexpr int kBytes = Bits / 8;

    static std::uint32_t word (const std::uint8_t* p)
    {
        std::uint32_t w = 0;
        for (int i = 0; i < kBytes; ++i)
            w |= std::uint32_t (p[Little ? i : kBytes - 1 - i]) << (8 * i);
        return w << (32 - Bits);
    }

    static float at (const std::uint8_t* p)
    {
        const auto w = word (p);
        if constexpr (IsFloat)
        {
            float f;
            std::memcpy (&f, &w, sizeof f);
            return f;
        }
        else
            return float (std::int32_t (w)) * 0x1p-31f;
    }
};

template <typename S>
void convert (const std::uint8_t* frames, int count, int bytesPerFrame, bool stereo, float* left, float* right)
{
    if (stereo)
        for (int i = 0; i < count; ++i)
        {
            left[i] = S::at (frames + i * bytesPerFrame);
            right[i] = S::at (frames + i * bytesPerFrame + S::kBytes);
        }
    else
        for (int i = 0; i < count; ++i)
            left[i] = right[i] = S::at (frames + i * bytesPerFrame);
}

using Converter = void (*) (const std::uint8_t*, int, int, bool, float*, float*);

Converter converterFor (const Layout& l)
{
    if (l.isFloat)
        return l.littleEndian ? convert<Sample<32, true, true>> : convert<Sample<32, true, false>>;
    switch (l.bits)
    {
        case 16: return l.littleEndian ? convert<Sample<16, false, true>> : convert<Sample<16, false, false>>;
        case 24: return l.littleEndian ? convert<Sample<24, false, true>> : convert<Sample<24, false, false>>;
        default: return l.littleEndian ? convert<Sample<32, false, true>> : convert<Sample<32, false, false>>;
    }
}

// Frames [from, to) of the file into the two channels. As JUCE's reader: a
// short read keeps the bytes it got, zeros after.
struct Frames
{
    const Layout& layout;
    Converter convert;
    float* left;
    float* right;

    void read (juce::FileInputStream& in, int from, int to) const
    {
        const int bytesPerFrame = layout.bytesPerFrame();
        const int framesPerBlock = std::max (1, kBlockBytes / bytesPerFrame);
        std::vector<std::uint8_t> block ((size_t) framesPerBlock * (size_t) bytesPerFrame);
        const auto start = layout.start + std::int64_t (from) * bytesPerFrame;
        const bool inFile = ! in.failedToOpen() && start <= in.getTotalLength() && in.setPosition (start);
        for (int done = from; done < to;)
        {
            const int count = std::min (framesPerBlock, to - done);
            const int wanted = count * bytesPerFrame;
            const int got = inFile ? std::max (0, in.read (block.data(), wanted)) : 0;
            std::fill (block.begin() + got, block.begin() + wanted, std::uint8_t (0));
            convert (block.data(), count, bytesPerFrame, layout.channels > 1, left + done, right + done);
            done += count;
            if (got < wanted)
            {
                juce::FloatVectorOperations::clear (left + done, to - done);
                juce::FloatVectorOperations::clear (right + done, to - done);
                break;
            }
        }
    }
};

bool agrees (const Layout& l, const juce::AudioFormatReader& parsed)
{
    return std::int64_t (parsed.numChannels) == l.channels && std::int64_t (parsed.bitsPerSample) == l.bits
           && parsed.usesFloatingPointData == l.isFloat && parsed.lengthInSamples == l.declaredFrames;
}

} // namespace

bool read (const juce::File& file, const juce::AudioFormatReader& parsed, juce::AudioBuffer<float>& audio)
{
    const auto format = parsed.getFormatName();
    if ((format != "WAV file" && format != "AIFF file") || audio.getNumChannels() != 2
        || audio.getNumSamples() > parsed.lengthInSamples)
        return false;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;
    Source source { in };
    const auto layout = format == "WAV file" ? walkWav (source) : walkAiff (source);
    if (! layout || ! agrees (*layout, parsed))
        return false;

    const int frames = audio.getNumSamples();
    Frames all { *layout, converterFor (*layout), audio.getWritePointer (0), audio.getWritePointer (1) };
    if (frames < kSplitFrames)
    {
        all.read (in, 0, frames);
        return true;
    }

    // Two halves at once: writing 127 MB of fresh memory (the kernel zeroes
    // each page first) is the load's cost, and one core's share of the
    // memory bandwidth bounds it.
    const int half = frames / 2;
    try
    {
        std::thread second ([&] {
            try
            {
                juce::FileInputStream other (file);
                all.read (other, half, frames);
            }
            catch (...)   // an exception leaving a thread ends the program
            {
            }
        });
        all.read (in, 0, half);
        second.join();
    }
    catch (const std::system_error&)   // no thread to be had: all on this one
    {
        all.read (in, 0, frames);
    }
    return true;
}

} // namespace corandel::pcm
