// Our one-pass WAV and AIFF reader against JUCE's reader of the same file:
// bit for bit where it reads, a fallback where it does not, and never a
// byte past the file on cut or lying headers.
#include "intake/BufferPool.h"
#include "intake/Decode.h"
#include "intake/PcmFile.h"
#include "FileTagsFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corandel
{
namespace
{

using test::Bytes;

Bytes noise (size_t n, int seed)
{
    juce::Random random (seed);
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b.u8 (unsigned (random.nextInt (256)));
    return b;
}

// Tests fill this by position, as in { 2, 24, 1 }, so the order of the fields matters.
struct Wav
{
    unsigned channels = 2, bits = 16, format = 1;
    bool extensible = false;
    // An odd count, so mono 24-bit samples take 903 bytes and the data chunk needs its pad byte.
    int frames = 301;

    Bytes fmt() const
    {
        const auto align = channels * bits / 8;
        Bytes f;
        f.u8 (extensible ? 0xfe : format).u8 (extensible ? 0xff : 0).u8 (channels).u8 (channels >> 8).le32 (44100)
            .le32 (44100 * align).u8 (align).u8 (align >> 8).u8 (bits).u8 (0);
        // The 22 extra bytes are the valid bits (2), the speaker mask (4) and the sub-format id
        // (16), whose first four bytes hold the real format because the tag above is 0xfffe.
        if (extensible)
            f.u8 (22).u8 (0).u8 (bits).u8 (0).le32 (3).le32 (format).raw ({ 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 });
        return f;
    }
    Bytes data (int seed) const { return noise (size_t (frames) * channels * bits / 8, seed); }
};

Bytes riff (const Bytes& body)
{
    return Bytes().text ("RIFF").le32 (std::uint32_t (body.size() + 4)).text ("WAVE").add (body);
}

Bytes wavFile (const Wav& w, int seed = 1)
{
    return riff (Bytes().add (test::riffChunk ("fmt ", w.fmt())).add (test::riffChunk ("data", w.data (seed))));
}

struct Aiff
{
    unsigned channels = 2, bits = 16;
    const char* kind = nullptr;   // the AIFF-C compression; none for plain AIFF
    int frames = 301;
    std::uint32_t offset = 0;

    Bytes comm() const
    {
        Bytes c;
        // The rate is an 80-bit extended float: exponent 0x400e less 16383 is 15, and a mantissa
        // starting with 0xac44 makes 44100.
        c.be16 (channels).be32 (std::uint32_t (frames)).be16 (bits).raw ({ 0x40, 0x0e, 0xac, 0x44 }).zeros (6);
        // The two zeros after the kind are an empty compression name with its pad.
        if (kind != nullptr)
            c.text (kind).u8 (0).u8 (0);
        return c;
    }
    Bytes ssnd (int seed) const
    {
        return Bytes().be32 (offset).be32 (0).zeros (offset).add (noise (size_t (frames) * channels * bits / 8, seed));
    }
};

Bytes form (const char* type, const Bytes& body)
{
    return Bytes().text ("FORM").be32 (std::uint32_t (body.size() + 4)).text (type).add (body);
}

Bytes aiffFile (const Aiff& a, int seed = 1)
{
    return form (a.kind != nullptr ? "AIFC" : "AIFF",
                 Bytes().add (test::formChunk ("COMM", a.comm())).add (test::formChunk ("SSND", a.ssnd (seed))));
}

struct PcmFileTest : ::testing::Test
{
    test::ScratchFolder scratch;

    std::unique_ptr<juce::AudioFormatReader> juceReader (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        juce::AiffAudioFormat aiff;
        // The extension picks the format, and a name that does not end in .wav is opened as AIFF.
        juce::AudioFormat& format = file.hasFileExtension ("wav") ? static_cast<juce::AudioFormat&> (wav) : aiff;
        auto stream = file.createInputStream();   // none for a file of no bytes: writing it removed it
        if (stream == nullptr)
            return nullptr;
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
    }

    // Reads the file both ways into buffers of the length decode sizes; true
    // when ours read it, and then the two must be equal to the bit. A file
    // JUCE refuses is tried with `stand-in`'s reader: ours must refuse it.
    bool readBoth (const juce::String& name, const Bytes& bytes, const juce::File& standIn = {})
    {
        return readBoth (scratch.write (name, bytes), standIn);
    }

    bool readBoth (const juce::File& file, const juce::File& standIn = {})
    {
        const auto name = file.getFileName();
        auto reader = juceReader (file);
        if (reader == nullptr || reader->lengthInSamples < 1)
        {
            EXPECT_TRUE (standIn.exists()) << name << ": JUCE refuses it";
            if (! standIn.exists())
                return false;
            auto other = juceReader (standIn);
            juce::AudioBuffer<float> mine (2, 16);
            return pcm::read (file, *other, mine);
        }
        // At least 1, since no channels or fewer than eight bits would make the next line divide
        // by zero.
        const auto bytesPerFrame = std::max<juce::int64> (1, juce::int64 (reader->numChannels) * (reader->bitsPerSample / 8));
        // A header may claim far more than the file holds, so the file size caps the buffers.
        // huge.wav claims 0x7ffffff0 data bytes but is 1248 bytes long: at most 1248 / 4 = 312
        // frames are compared, the 11 after the real 301 lying past the end of the file.
        const auto frames = int (std::min (reader->lengthInSamples, file.getSize() / bytesPerFrame));
        juce::AudioBuffer<float> theirs (2, frames), mine (2, frames);
        reader->read (&theirs, 0, frames, 0, true, true);
        // A new AudioBuffer has undefined samples. Once cleared, a stretch that pcm::read leaves
        // out compares as zeros and not by chance.
        mine.clear();
        if (! pcm::read (file, *reader, mine))
            return false;
        // Compared as memory: as floats, a NaN would differ from itself and 0 would equal -0.
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (theirs.getReadPointer (c), mine.getReadPointer (c), size_t (frames) * sizeof (float)), 0)
                << name << " channel " << c << " of " << frames << " frames";
        return true;
    }
};

TEST_F (PcmFileTest, IntegerAndFloatSamplesEqualJucesToTheBit)
{
    // Noise for samples: every bit pattern, floats' NaNs and denormals too.
    struct Case { std::string name; Bytes bytes; };
    std::vector<Case> cases;
    for (unsigned channels : { 1u, 2u, 3u })
    {
        const auto n = std::to_string (channels);
        // Of the AIFF-C kinds, twos is big-endian like plain AIFF and sowt little-endian. The sowt
        // files also start their samples 6 bytes late, so the offset is tested at each width.
        for (unsigned bits : { 16u, 24u, 32u })
        {
            const auto b = std::to_string (bits) + "-" + n;
            cases.push_back ({ "int" + b + ".wav", wavFile ({ channels, bits, 1 }, int (bits + channels)) });
            cases.push_back ({ "extensible" + b + ".wav", wavFile ({ channels, bits, 1, true }, int (bits * channels)) });
            cases.push_back ({ "int" + b + ".aiff", aiffFile ({ channels, bits }) });
            cases.push_back ({ "twos" + b + ".aiff", aiffFile ({ channels, bits, "twos", 300 }) });
            cases.push_back ({ "sowt" + b + ".aiff", aiffFile ({ channels, bits, "sowt", 299, 6 }) });
        }
        cases.push_back ({ "float-" + n + ".wav", wavFile ({ channels, 32, 3 }, 7) });
        cases.push_back ({ "extensiblefloat-" + n + ".wav", wavFile ({ channels, 32, 3, true }, 8) });
        cases.push_back ({ "fl32-" + n + ".aiff", aiffFile ({ channels, 32, "fl32" }) });
    }
    for (auto& c : cases)
        EXPECT_TRUE (readBoth (c.name, c.bytes)) << c.name;
}

TEST_F (PcmFileTest, EveryCutOfAFileMatchesJuceOrFallsBack)
{
    // Odd-length chunks with their pad byte, tags after the data.
    Wav w { 2, 24, 1 };
    w.frames = 151;
    Bytes list = test::riffChunk ("LIST", Bytes().text ("INFOINAM").le32 (5).text ("Name").u8 (0));
    const Bytes wav = riff (Bytes().add (test::riffChunk ("junk", Bytes().zeros (3))).add (test::riffChunk ("fmt ", w.fmt()))
                            .add (test::riffChunk ("data", w.data (3))).add (list));
    const Bytes aiff = aiffFile ({ 3, 16, "sowt", 97, 5 });
    for (auto* whole : { &wav, &aiff })
    {
        const juce::String extension = whole == &wav ? ".wav" : ".aiff";
        // Counts the cuts that pcm::read took itself, because readBoth reports no failure on a
        // fallback and the loop would pass even if ours refused them all. The WAV is 988 bytes,
        // 906 of them samples, so more than 494 reads are asked for.
        int read = 0;
        for (size_t n = 0; n <= whole->size(); ++n)
        {
            const auto file = scratch.folder.getChildFile ("cut" + extension);
            juce::FileOutputStream out (file);
            // JUCE opens an existing file at its end for appending, so the stream goes back to the
            // start and drops the previous cut before writing.
            out.setPosition (0);
            out.truncate();
            out.write (whole->v.data(), n);
            // The stream is still open, so its buffer has to reach the disk before the readers
            // open the file.
            out.flush();
            if (auto reader = juceReader (file); reader != nullptr && reader->lengthInSamples > 0)
                read += readBoth (file) ? 1 : 0;
        }
        // Cut anywhere in the samples, the file is still ours to read.
        EXPECT_GT (read, int (whole->size()) / 2) << extension;
    }
}

TEST_F (PcmFileTest, ALongFileReadInTwoHalvesEqualsJucesWholeOrCut)
{
    Wav w;
    w.frames = 1200000;
    const auto whole = wavFile (w, 5);
    EXPECT_TRUE (readBoth ("long.wav", whole));
    // Cut in the first half: the second half lies past the end of the file.
    Bytes cut;
    // Keeps 1600015 of 4800044 bytes. Less the 44 of header that is 1599971 bytes of samples,
    // 399992 whole frames and three bytes, so the cut falls inside a frame.
    cut.v.assign (whole.v.begin(), whole.v.begin() + std::ptrdiff_t (whole.size() / 3 + 1));
    EXPECT_TRUE (readBoth ("longcut.wav", cut));
}

TEST_F (PcmFileTest, HostileLayoutsAreReadSafelyOrLeftToJuce)
{
    const auto standIn = scratch.write ("good.wav", wavFile ({}));
    Wav w;
    const auto fmt = test::riffChunk ("fmt ", w.fmt());
    const auto data = test::riffChunk ("data", w.data (1));
    Aiff a;
    Bytes hugeData = riff (Bytes().add (fmt).text ("data").le32 (0x7ffffff0).add (w.data (2)));
    Bytes longRiff = riff (Bytes().add (fmt).add (data));
    longRiff.v[4] = 0xff, longRiff.v[5] = 0xff, longRiff.v[6] = 0xff, longRiff.v[7] = 0x7f;
    Bytes negativeForm = aiffFile (a);
    // The size is big-endian, so this sets its sign bit: read as signed, the length is negative.
    negativeForm.v[4] = 0x80;
    // The chunk size is true, 8 + 604, but the offset puts the samples some 117 million bytes on,
    // past the end of the file, where both readers must give zeros.
    Bytes farSound = form ("AIFF", Bytes().add (test::formChunk ("COMM", a.comm())).text ("SSND").be32 (612).be32 (0x7000000).be32 (0).add (noise (604, 4)));
    // Read as signed, this offset is -16 and would point back into the headers; as unsigned it is
    // almost 4 GiB.
    Bytes negativeOffset = form ("AIFF", Bytes().add (test::formChunk ("COMM", a.comm())).text ("SSND").be32 (612).be32 (0xfffffff0).be32 (0).add (noise (604, 4)));

    struct Case { const char* name; Bytes bytes; bool ours; };
    const Case cases[] = {
        // Read, with JUCE's zeros past the end of the file.
        { "huge.wav", hugeData, true },
        { "longriff.wav", longRiff, true },
        { "faroffset.aiff", farSound, true },
        // Left to JUCE's reader, or refused by both.
        { "twodata.wav", riff (Bytes().add (fmt).add (data).add (data)), false },
        { "twofmt.wav", riff (Bytes().add (fmt).add (data).add (fmt)), false },
        { "eightbit.wav", wavFile ({ 2, 8, 1 }), false },
        { "adpcm.wav", wavFile ({ 2, 16, 2 }), false },
        { "nochannels.wav", wavFile ({ 0, 16, 1 }), false },
        { "shortfmt.wav", riff (Bytes().add (test::riffChunk ("fmt ", Bytes().raw ({ 1, 0, 2, 0 }))).add (data)), false },
        { "dataonly.wav", riff (data), false },
        { "rf64.wav", Bytes().text ("RF64").le32 (0xffffffff).text ("WAVE").add (data), false },
        { "float64.wav", wavFile ({ 1, 64, 3, false }), false },
        { "ulaw.aiff", aiffFile ({ 2, 16, "ulaw" }), false },
        { "float24.aiff", aiffFile ({ 2, 24, "fl32" }), false },
        { "soundfirst.aiff", form ("AIFF", Bytes().add (test::formChunk ("SSND", a.ssnd (1))).add (test::formChunk ("COMM", a.comm()))), false },
        { "twocomm.aiff", form ("AIFF", Bytes().add (test::formChunk ("COMM", a.comm())).add (test::formChunk ("COMM", a.comm())).add (test::formChunk ("SSND", a.ssnd (1)))), false },
        { "negoffset.aiff", negativeOffset, false },
        { "negform.aiff", negativeForm, false },
        { "nochannels.aiff", aiffFile ({ 0, 16 }), false },
        { "empty.wav", Bytes(), false },
    };
    for (auto& c : cases)
        EXPECT_EQ (readBoth (c.name, c.bytes, standIn), c.ours) << c.name;

    // Many tiny chunks end the walk before they cost a read each.
    Bytes chunks;
    // The layout itself is valid: 5000 empty chunks of eight bytes stand between fmt and data, so
    // their number alone makes ours decline.
    chunks.add (fmt);
    for (int i = 0; i < 5000; ++i)
        chunks.add (test::riffChunk ("pad ", Bytes()));
    EXPECT_FALSE (readBoth ("chunks.wav", riff (chunks.add (data)), standIn));
}

TEST (BufferPool, KeepsTwoBigBuffersForTheNextTrackOfASimilarLength)
{
    // The pool outlives a single test, so buffers kept earlier would upset the results below.
    bufferpool::drop();
    constexpr int big = 4 * 1024 * 1024;   // 32 MB of two float channels
    juce::AudioBuffer<float> first, second, third;
    // The result is true when a new buffer had to be allocated and false when a kept one was
    // handed out, whose samples are then not cleared.
    EXPECT_TRUE (bufferpool::size (first, big + 3));
    EXPECT_EQ (first.getNumSamples(), big + 3);
    EXPECT_EQ (first.getSample (1, big + 2), 0.0f);
    first.setSample (0, 0, 0.5f);
    // Marks the last sample. The later request for big + 1 leaves this index beyond its length,
    // where the old 0.25 must not show through.
    first.setSample (0, big + 2, 0.25f);
    const auto* memory = first.getReadPointer (0);
    bufferpool::size (second, big + 1);
    bufferpool::size (third, big);
    // A buffer the pool keeps is taken from the caller, who is left with no samples; one it
    // declines stays as it was.
    bufferpool::giveBack (first);
    bufferpool::giveBack (second);
    bufferpool::giveBack (third);
    EXPECT_EQ (first.getNumSamples(), 0);
    EXPECT_EQ (third.getNumSamples(), big) << "a third is not kept";

    juce::AudioBuffer<float> small, huge, again;
    EXPECT_TRUE (bufferpool::size (small, big / 2 - 10)) << "under half a kept one takes a new one";
    bufferpool::giveBack (small);
    EXPECT_EQ (small.getNumSamples(), big / 2 - 10) << "small buffers are left to be freed";
    EXPECT_TRUE (bufferpool::size (huge, 8 * big + 4));
    bufferpool::giveBack (huge);
    EXPECT_EQ (huge.getNumSamples(), 8 * big + 4) << "nor are those over 256 MB";

    EXPECT_FALSE (bufferpool::size (again, big + 1));
    EXPECT_EQ (again.getReadPointer (0), memory);
    EXPECT_EQ (again.getNumSamples(), big + 1);
    EXPECT_EQ (again.getSample (0, 0), 0.5f) << "a kept buffer's samples are the caller's to write";
    EXPECT_EQ (again.getReadPointer (0)[big + 2], 0.0f) << "but what rounds the channel up reads as zeros";
    bufferpool::drop();
}

TEST (BufferPool, DecodingIntoAKeptBufferLeavesNothingOfTheLastTrack)
{
    bufferpool::drop();
    test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    registerFormats (formats);
    // 12-bit samples: JUCE's reader leaves them unwritten, as zeros.
    Wav w { 1, 12, 1 };
    // More than the 4 * 1024 * 1024 samples that the test above shows being kept, so the buffer is
    // big enough for the pool.
    w.frames = 4200000;
    // One byte per frame, as 12 / 8 is 1 in fmt, so both files have 4200000 frames and ask for the
    // same buffer size.
    const auto twelveBit = scratch.write ("twelve.wav", riff (Bytes().add (test::riffChunk ("fmt ", w.fmt()))
                                                        .add (test::riffChunk ("data", Bytes().zeros (size_t (w.frames))))));
    Wav loud { 1, 16, 1 };
    loud.frames = w.frames;
    const auto noisy = scratch.write ("noisy.wav", wavFile (loud));

    juce::String error;
    auto first = decode (noisy, formats, error);
    ASSERT_NE (first, nullptr) << error;
    const auto* memory = first->audio.getReadPointer (0);
    // Destroying the track gives its buffer back, which has to happen before the next decode can
    // reuse it.
    first.reset();
    auto second = decode (twelveBit, formats, error);
    ASSERT_NE (second, nullptr) << error;
    // Without the same memory, the zeros checked below could come from a fresh buffer and would
    // prove nothing about leftovers.
    EXPECT_EQ (second->audio.getReadPointer (0), memory);
    EXPECT_EQ (second->audio.findMinMax (0, 0, second->audio.getNumSamples()), juce::Range<float>());
    EXPECT_EQ (second->audio.findMinMax (1, 0, second->audio.getNumSamples()), juce::Range<float>());
    second.reset();
    bufferpool::drop();
}

} // namespace
} // namespace corandel
