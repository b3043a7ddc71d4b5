/*
 * Checks decode against files made on the spot: written by JUCE's own writers, assembled byte by
 * byte, or opened through a fake format whose reader says whatever a test wants. A signal with a
 * known value for each channel and frame serves as the reference, and refusals are mostly compared
 * by their exact message. Further tests follow the memory budget shared by the tracks and decode
 * from several threads at once. The fake format keeps its settings in static fields, so a test
 * sets them before calling decode and puts them back afterwards.
 */
#include "intake/Decode.h"
#include "intake/DecodeBudget.h"
#include "FileTagsFixtures.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>

namespace corandel
{
namespace
{

using test::Bytes;

// Values run from -100/128 to 99/128 in steps of 1/128, which 8-bit samples can already hold, so
// lossless formats should return them almost exactly. Channel 0 climbs by 3 a frame and channel 1
// by 4: at frame 30 they are at -10/128 and 20/128.
struct Signal
{
    int channels = 1;
    double rate = 8000;
    int frames = 1000;
    // A different ramp per channel, so swapped or copied channels show.
    float at (int channel, int frame) const { return float (((frame * (channel + 3)) % 200) - 100) / 128.0f; }
};

// Returns void because the ASSERT macros need it. A failed assertion marks the test as failed but
// leaves only this helper; the calling test goes on.
void writeAudio (juce::AudioFormat& format, const juce::File& file, const Signal& s, int bits,
                 const juce::StringPairArray& metadata = {})
{
    // JUCE's FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    // The writer owns the stream and completes the file when it is destroyed, so the file is ready
    // only once this function has returned. Formats that list quality options get option 5, the
    // others 0.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), s.rate, (unsigned) s.channels, bits, metadata, format.getQualityOptions().isEmpty() ? 0 : 5));
    ASSERT_NE (writer, nullptr);
    juce::AudioBuffer<float> buffer (s.channels, s.frames);
    for (int c = 0; c < s.channels; ++c)
        for (int i = 0; i < s.frames; ++i)
            buffer.setSample (c, i, s.at (c, i));
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, s.frames));
}

struct DecodeTest : ::testing::Test
{
    test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::String error;

    DecodeTest() { registerFormats (formats); }

    juce::File wav (const juce::String& name, const Signal& s, int bits = 16)
    {
        auto f = scratch.folder.getChildFile (name);
        juce::WavAudioFormat format;
        writeAudio (format, f, s, bits);
        return f;
    }
};

TEST (DecodeNames, TitleFromFileName)
{
    struct Case { const char* name; const char* artist; const char* title; };
    // The name is split at the first " - " with spaces, so "A - B - C" gives "A" and "B - C",
    // while "Artist-Title" stays whole. Both halves are trimmed after a split; a name that isn't
    // split keeps its outer spaces.
    const Case cases[] = {
        { "Artist - Title.mp3", "Artist", "Title" },
        { "A - B - C.wav", "A", "B - C" },
        { "Artist-Title.flac", "", "Artist-Title" },
        { "  Spaced  -  Out  .ogg", "Spaced", "Out" },
        { " Untrimmed .wav", "", " Untrimmed " },
    };
    for (auto& c : cases)
    {
        // Starts out filled, so the cases with no artist show that an old value is cleared.
        juce::String artist = "old", title;
        titleFromFile (juce::File ("/music").getChildFile (c.name), artist, title);
        EXPECT_EQ (artist, juce::String (c.artist)) << c.name;
        EXPECT_EQ (title, juce::String (c.title)) << c.name;
    }
}

TEST_F (DecodeTest, MonoFillsBothChannels)
{
    Signal s;
    auto track = decode (wav ("Someone - Mono.wav", s), formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_EQ (track->sampleRate, 8000);
    ASSERT_EQ (track->audio.getNumChannels(), 2);
    ASSERT_EQ (track->audio.getNumSamples(), s.frames);
    for (int i = 0; i < s.frames; ++i)
    {
        EXPECT_NEAR (track->audio.getSample (0, i), s.at (0, i), 1.0e-4);
        // Compared for equality: the right channel has to be a copy of the left, not a second
        // conversion that is merely close.
        EXPECT_EQ (track->audio.getSample (1, i), track->audio.getSample (0, i));
    }
    EXPECT_EQ (track->artist, "Someone");
    EXPECT_EQ (track->title, "Mono");
    EXPECT_EQ (track->file.getFileName(), "Someone - Mono.wav");
    // Decoding leaves the tempo at zero.
    EXPECT_EQ (track->analysis.bpm, 0);
}

TEST_F (DecodeTest, KeepsTheFirstTwoOfManyChannels)
{
    Signal s;
    s.channels = 3;
    auto track = decode (wav ("three.wav", s, 24), formats, error);
    ASSERT_NE (track, nullptr) << error;
    for (int i = 0; i < s.frames; i += 7)
    {
        // The file has 24-bit samples, hence a tighter tolerance than in the 16-bit tests.
        EXPECT_NEAR (track->audio.getSample (0, i), s.at (0, i), 1.0e-5);
        EXPECT_NEAR (track->audio.getSample (1, i), s.at (1, i), 1.0e-5);
    }
}

TEST_F (DecodeTest, FlacAndOggDecode)
{
    Signal s;
    s.channels = 2;
    s.rate = 44100;
    s.frames = 20000;

    auto flac = scratch.folder.getChildFile ("a.flac");
    juce::FlacAudioFormat flacFormat;
    writeAudio (flacFormat, flac, s, 16);
    auto track = decode (flac, formats, error);
    ASSERT_NE (track, nullptr) << error;
    ASSERT_EQ (track->audio.getNumSamples(), s.frames);
    for (int i = 0; i < s.frames; i += 13)
        EXPECT_NEAR (track->audio.getSample (1, i), s.at (1, i), 1.0e-4);

    auto ogg = scratch.folder.getChildFile ("File Name.ogg");
    juce::OggVorbisAudioFormat oggFormat;
    juce::StringPairArray metadata;
    metadata.set (juce::OggVorbisAudioFormat::id3title, "Meta Title");
    // An artist of spaces counts as none. The file name has no " - " to supply one either, so the
    // artist ends up empty, while the metadata title replaces "File Name".
    metadata.set (juce::OggVorbisAudioFormat::id3artist, "   ");
    writeAudio (oggFormat, ogg, s, 16, metadata);
    auto vorbis = decode (ogg, formats, error);
    ASSERT_NE (vorbis, nullptr) << error;
    // Vorbis is lossy, so only the length and names are checked here, not the samples.
    EXPECT_EQ (vorbis->audio.getNumSamples(), s.frames);
    EXPECT_EQ (vorbis->title, "Meta Title");
    EXPECT_EQ (vorbis->artist, "");
}

TEST_F (DecodeTest, EveryExtensionHasAReader)
{
    for (auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".caf" })
        EXPECT_NE (formats.findFormatForFileExtension (extension), nullptr) << extension;
    EXPECT_EQ (formats.findFormatForFileExtension (".mp4"), nullptr);

    Signal s;
    s.channels = 2;
    for (auto* name : { "a.aif", "b.aiff" })
    {
        auto file = scratch.folder.getChildFile (name);
        juce::AiffAudioFormat aiff;
        writeAudio (aiff, file, s, 16);
        auto track = decode (file, formats, error);
        ASSERT_NE (track, nullptr) << error;
        ASSERT_EQ (track->audio.getNumSamples(), s.frames);
        // Frame 321 of channel 1 is 1284 % 200 = 84, so (84 - 100) / 128 = -0.125. With its bytes
        // swapped, the 16-bit value would read as about 0.007.
        EXPECT_NEAR (track->audio.getSample (1, 321), s.at (1, 321), 1.0e-4);
    }
}

TEST_F (DecodeTest, FortyFiveMinutesExactlyIsTheLimit)
{
    Signal s;
    s.rate = 1000;
    // 2,700,000 frames at 1000 Hz are exactly 2700 seconds; 8-bit mono keeps the file near 2.7 MB.
    s.frames = 2700 * 1000;
    auto exact = decode (wav ("exact.wav", s, 8), formats, error);
    ASSERT_NE (exact, nullptr) << error;
    EXPECT_EQ (exact->audio.getNumSamples(), s.frames);

    // One frame is one millisecond over, which is already refused.
    s.frames += 1;
    error = {};
    EXPECT_EQ (decode (wav ("over.wav", s, 8), formats, error), nullptr);
    EXPECT_EQ (error, "over.wav is longer than 45 minutes");
}

TEST_F (DecodeTest, ErrorsNameTheFile)
{
    struct Case { const char* name; Bytes bytes; const char* error; };
    Bytes noFrames;
    {
        Bytes body;
        // A complete format chunk (PCM, mono, 8000 Hz, 2 bytes a frame, 16 bits) followed by a
        // data chunk of no bytes. The reader can open this, so the message is "is empty" and not
        // "can't read".
        body.text ("WAVE").add (test::riffChunk ("fmt ", Bytes().raw ({ 1, 0, 1, 0 }).le32 (8000).le32 (16000).raw ({ 2, 0, 16, 0 })))
            .add (test::riffChunk ("data", Bytes()));
        noFrames.text ("RIFF").le32 (std::uint32_t (body.size())).add (body);
    }
    // Two-bit samples and no sound chunk: a frame of under one byte, which
    // JUCE's AIFF reader would divide by.
    Bytes twoBit;
    {
        Bytes comm;
        // One channel of 2 bits makes 2 / 8 = 0 whole bytes a frame. The four raw bytes and six
        // zeros fill the ten-byte sample rate field.
        comm.be16 (1).be32 (1000).be16 (2).raw ({ 0x40, 0x0e, 0xac, 0x44 }).zeros (6);
        Bytes body;
        body.text ("AIFF").add (test::formChunk ("COMM", comm)).zeros (250);
        twoBit.text ("FORM").be32 (std::uint32_t (body.size())).add (body);
    }
    // "can't read" covers an extension no format claims, content that doesn't fit the extension
    // and a file of no bytes, such as zero.flac. "is empty" is kept for a file that opens but has
    // no frames.
    const Case cases[] = {
        { "song.xyz", Bytes().zeros (100), "can't read song.xyz" },
        { "twobit.aiff", twoBit, "can't read twobit.aiff" },
        { "garbage.wav", Bytes().text ("this is not a wave file at all, just words"), "can't read garbage.wav" },
        { "zero.flac", Bytes(), "can't read zero.flac" },
        { "words.mp3", Bytes().text ("plain text pretending to be audio").zeros (2000), "can't read words.mp3" },
        { "text.m4a", Bytes().text ("plain text pretending to be audio"), "can't read text.m4a" },
        { "noise.aac", Bytes().zeros (5000), "can't read noise.aac" },
        { "silent.wav", noFrames, "silent.wav is empty" },
    };
    for (auto& c : cases)
    {
        error = {};
        EXPECT_EQ (decode (scratch.write (c.name, c.bytes), formats, error), nullptr) << c.name;
        EXPECT_EQ (error, juce::String (c.error));
    }

    error = {};
    EXPECT_EQ (decode (scratch.folder.getChildFile ("missing.wav"), formats, error), nullptr);
    EXPECT_EQ (error, "can't read missing.wav");

    // A FIFO would block the reader forever; it is refused without opening.
    auto fifo = scratch.folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (decode (fifo, formats, error), nullptr);
    EXPECT_EQ (error, "can't read pipe.wav");
}

TEST_F (DecodeTest, SuccessLeavesTheErrorAsItWas)
{
    // The error is written on refusal only, so a caller must go by the returned pointer and not by
    // the text.
    error = "earlier";
    ASSERT_NE (decode (wav ("ok.wav", Signal()), formats, error), nullptr);
    EXPECT_EQ (error, "earlier");
}

TEST_F (DecodeTest, TracksShareOneMemoryBudget)
{
    // Two channels of float samples per frame, held while the track lives.
    const auto file = wav ("budget.wav", Signal { 1, 8000, 8000 });
    // 8000 frames times 2 channels times 4 bytes is 64000. The file is mono, but the track is
    // charged for the two channels it holds.
    const std::uint64_t bytes = 8000 * 2 * sizeof (float);
    // The budget is shared, so each check is relative to what was in use at the start.
    const auto before = decodebudget::inUse();
    {
        auto track = decode (file, formats, error);
        ASSERT_NE (track, nullptr);
        EXPECT_EQ (decodebudget::inUse(), before + bytes);
        EXPECT_EQ (track->budget.bytes(), bytes);
        // A copy is no decode: it takes no share, and gives none back.
        const Track copy = *track;
        EXPECT_EQ (decodebudget::inUse(), before + bytes);
    }
    // The track and its copy are both gone here, and the share must have been given back exactly
    // once.
    EXPECT_EQ (decodebudget::inUse(), before);

    // Other threads' tracks fill the budget but for less than this one needs:
    // the file is refused, as one that can't be read, before anything is sized.
    {
        // Leaves bytes - 1 free, that is 63999: one byte short of what this file needs.
        auto others = decodebudget::take (decodebudget::limit() - before - bytes + 1);
        ASSERT_TRUE (others.has_value());
        error = {};
        EXPECT_EQ (decode (file, formats, error), nullptr);
        EXPECT_EQ (error, "can't read budget.wav");
        EXPECT_FALSE (decodebudget::take (bytes).has_value());
    }
    // The share taken above was released with its block, so the same file decodes again. This
    // track is a temporary that dies at the end of the statement, which is why the next line finds
    // the budget back at its start.
    EXPECT_NE (decode (file, formats, error), nullptr);
    EXPECT_EQ (decodebudget::inUse(), before);
    // More than the whole limit is refused whatever else is in use.
    EXPECT_FALSE (decodebudget::take (decodebudget::limit() + 1).has_value());
}

// A WAV header with the given rate, channels, bits and data size, followed
// by a few real bytes only.
Bytes lyingWav (std::uint32_t rate, unsigned channels, unsigned bits, std::uint32_t dataSize, size_t realBytes)
{
    // Bytes a frame: 2 for mono 16-bit, 6000 for 6000 channels of 8 bits.
    auto blockAlign = channels * bits / 8;
    Bytes fmt;
    // Two-byte fields are written low byte first, so 6000 channels (0x1770) go out as 0x70, 0x17.
    // The byte rate is unsigned and wraps for the largest rate used below, which is harmless to
    // compute.
    fmt.raw ({ 1, 0 }).u8 (channels).u8 (channels >> 8).le32 (rate).le32 (rate * blockAlign).u8 (blockAlign).u8 (blockAlign >> 8)
        .u8 (bits).u8 (0);
    Bytes body;
    // The data chunk is written by hand, not with riffChunk, so that its stated size can differ
    // from the zeros that follow. The RIFF size below still matches the real body.
    body.text ("WAVE").add (test::riffChunk ("fmt ", fmt)).text ("data").le32 (dataSize).zeros (realBytes);
    return Bytes().text ("RIFF").le32 (std::uint32_t (body.size())).add (body);
}

TEST_F (DecodeTest, LyingHeadersAllocateNoMoreThanTheFileHolds)
{
    // 768 kHz and a 2 GB data chunk would be 1398 seconds: under the limit,
    // but the file holds only a few frames, so only those are sized.
    auto track = decode (scratch.write ("huge.wav", lyingWav (768000, 1, 16, 0x7ffffff0, 64)), formats, error);
    ASSERT_NE (track, nullptr) << error;
    // 64 bytes of 16-bit mono are 32 frames, well inside this bound, against the billion or so the
    // header claims.
    EXPECT_LE (track->audio.getNumSamples(), 64);

    struct Case { const char* name; Bytes bytes; const char* error; };
    // In long.wav, 0xfffffff0 bytes at 4 a frame and 8000 Hz claim about 134,000 seconds. The
    // length limit is judged by that claim, though only 16 frames follow, so the message speaks of
    // 45 minutes and not of a bad file.
    const Case cases[] = {
        { "rate.wav", lyingWav (0xfffffff0, 2, 16, 64, 64), "can't read rate.wav" },
        { "long.wav", lyingWav (8000, 2, 16, 0xfffffff0, 64), "long.wav is longer than 45 minutes" },
        // A frame of 6000 bytes, more than JUCE's reader reads at a time.
        { "wide.wav", lyingWav (8000, 6000, 8, 18000, 18000), "can't read wide.wav" },
    };
    for (auto& c : cases)
    {
        error = {};
        EXPECT_EQ (decode (scratch.write (c.name, c.bytes), formats, error), nullptr) << c.name;
        EXPECT_EQ (error, juce::String (c.error));
    }
}

TEST_F (DecodeTest, TruncatedFilesKeepWhatTheyHold)
{
    Signal s;
    s.frames = 4000;
    auto whole = wav ("whole.wav", s);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    auto cut = scratch.folder.getChildFile ("cut.wav");
    cut.replaceWithData (bytes.getData(), bytes.getSize() / 2);

    auto track = decode (cut, formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_LT (track->audio.getNumSamples(), s.frames);
    // Half the file, less its header, holds just under 2000 frames. The slack of 100 frames allows
    // for a header of up to 400 bytes.
    EXPECT_GT (track->audio.getNumSamples(), s.frames / 2 - 100);
    EXPECT_NEAR (track->audio.getSample (0, 100), s.at (0, 100), 1.0e-4);

    // Every cut of a FLAC file either decodes or is refused, never crashes.
    Signal st;
    st.channels = 2;
    auto flac = scratch.folder.getChildFile ("f.flac");
    juce::FlacAudioFormat flacFormat;
    writeAudio (flacFormat, flac, st, 16);
    ASSERT_TRUE (flac.loadFileAsData (bytes));
    for (size_t n = 0; n < bytes.getSize(); n += 97)
    {
        auto part = scratch.folder.getChildFile ("part.flac");
        part.replaceWithData (bytes.getData(), n);
        error = {};
        auto t = decode (part, formats, error);
        EXPECT_TRUE (t != nullptr || error.isNotEmpty());
    }
}

// A format of the test's own, so the reader's metadata can be set exactly.
struct FakeFormat : juce::AudioFormat
{
    // Static because the format manager creates the readers itself, leaving a test no instance to
    // configure. Each Reader copies these values when it is constructed, so a change affects only
    // readers opened afterwards.
    static inline juce::StringPairArray metadata;
    static inline juce::int64 length = 100;
    static inline double rate = 1000;

    FakeFormat() : juce::AudioFormat ("Fake", ".fake") {}
    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    // The tests only read through this format, so it offers no writer.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override { return nullptr; }

    struct Reader : juce::AudioFormatReader
    {
        // The base class takes the stream and deletes it with the reader.
        explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, "Fake")
        {
            sampleRate = rate;
            numChannels = 1;
            bitsPerSample = 32;
            // Tells callers that the int buffers handed to readSamples hold floats, which is what
            // the cast there relies on.
            usesFloatingPointData = true;
            lengthInSamples = length;
            metadataValues = metadata;
        }
        // Fills the requested stretch with a constant, whatever the position in the file. Channels
        // the caller doesn't want come as null pointers and are skipped.
        bool readSamples (int* const* dest, int numDest, int offset, juce::int64, int n) override
        {
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    std::fill_n (reinterpret_cast<float*> (dest[c]) + offset, n, 0.25f);
            return true;
        }
    };

    // Accepts any stream without looking at its content, so the file's bytes matter only to code
    // that reads the tags itself. The caller owns the reader.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new Reader (in); }
};

TEST_F (DecodeTest, NamesRiseFromFileNameToMetadataToTags)
{
    juce::AudioFormatManager fake;
    // The manager takes ownership of the format; true makes it the default one.
    fake.registerFormat (new FakeFormat(), true);
    // The tag holds a title but no artist, so the last case must take the title from the tag and
    // the artist from the metadata.
    auto withTag = scratch.write ("Name Artist - Name Title.fake",
                                  test::id3Tag (3, 0, test::latin1Frame (3, "TIT2", "Tag Title")));
    auto noTag = scratch.write ("Name Artist - Name Title 2.fake", Bytes().zeros (64));

    struct Case { juce::StringPairArray metadata; juce::File file; const char* title; const char* artist; };
    juce::StringPairArray spaces, id3keys, order;
    // A blank value counts as missing, so the name from the file stands.
    spaces.set ("title", "   ");
    // The outer spaces are expected to be trimmed off.
    id3keys.set ("TIT2", " Meta Title ");
    id3keys.set ("ID3ARTIST", "Meta Artist");
    // "Title" must win although it is set second, so the order in which decode tries the keys
    // decides, not their order in the array.
    order.set ("id3title", "Third key");
    order.set ("Title", "First key");
    const Case cases[] = {
        { spaces, noTag, "Name Title 2", "Name Artist" },
        { id3keys, noTag, "Meta Title", "Meta Artist" },
        { order, noTag, "First key", "Name Artist" },
        { id3keys, withTag, "Tag Title", "Meta Artist" },
    };
    for (auto& c : cases)
    {
        FakeFormat::metadata = c.metadata;
        auto track = decode (c.file, fake, error);
        ASSERT_NE (track, nullptr) << error;
        EXPECT_EQ (track->title, juce::String (c.title));
        EXPECT_EQ (track->artist, juce::String (c.artist));
    }
    FakeFormat::metadata = {};
}

TEST_F (DecodeTest, CompressedReadersClaimingTooMuchAreRefused)
{
    juce::AudioFormatManager fake;
    fake.registerFormat (new FakeFormat(), true);
    auto file = scratch.write ("tiny.fake", Bytes().zeros (16));

    FakeFormat::rate = 768000;
    // 768000 * 2700 is 2,073,600,000 frames, exactly 45 minutes, so the length limit lets it
    // through. As stereo float it would need over 16 GB, for a file of 16 bytes, and it is refused
    // as unreadable.
    FakeFormat::length = juce::int64 (768000) * 2700;
    EXPECT_EQ (decode (file, fake, error), nullptr);
    EXPECT_EQ (error, "can't read tiny.fake");

    // Without a rate the length in seconds has no meaning; such a file is reported as empty even
    // though it claims 100 frames.
    FakeFormat::rate = 0;
    FakeFormat::length = 100;
    EXPECT_EQ (decode (file, fake, error), nullptr);
    EXPECT_EQ (error, "tiny.fake is empty");

    FakeFormat::rate = 1000;
    FakeFormat::length = 0;
    EXPECT_EQ (decode (file, fake, error), nullptr);
    EXPECT_EQ (error, "tiny.fake is empty");
    // The rate is back at 1000 already, so this restores the last changed field for the tests that
    // follow.
    FakeFormat::length = 100;
}

TEST_F (DecodeTest, EachThreadHasItsOwnFormats)
{
    auto file = wav ("shared.wav", Signal());
    std::vector<std::thread> threads;
    std::atomic<int> decoded { 0 };
    // Sized before the threads start, so each one writes its own element and the vector isn't
    // resized under them.
    std::vector<juce::AudioFormatManager*> managers (4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            // Each thread has its own error string, since decode writes to the one it is given.
            juce::String e;
            managers[(size_t) t] = &threadFormats();
            for (int i = 0; i < 5; ++i)
                if (decode (file, threadFormats(), e) != nullptr)
                    ++decoded;
        });
    for (auto& t : threads)
        t.join();
    // Four threads with five decodes each, with no refusal among them.
    EXPECT_EQ (decoded.load(), 20);
    EXPECT_NE (managers[0], managers[1]);
    // The main thread's own manager must come with the formats registered too.
    EXPECT_NE (threadFormats().findFormatForFileExtension (".m4a"), nullptr);
    EXPECT_NE (threadFormats().findFormatForFileExtension (".mp3"), nullptr);
}

} // namespace
} // namespace corandel
