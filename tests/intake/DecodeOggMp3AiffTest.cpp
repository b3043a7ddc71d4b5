// Ogg Vorbis, MP3 and AIFF-C through FFmpeg: the decoded audio against
// libvorbisfile's own decode and against the source an MP3 was made from.

#include "intake/Decode.h"
#include "FileTagsFixtures.h"
#include "FfmpegEncoder.h"
#include "VorbisReference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corandel
{
namespace
{

constexpr int kRate = 44100;

// A tone under a slow envelope with a click every 0.37 s: the clicks make
// the Vorbis encoder switch between long and short blocks, where a reader
// that loses its place shows.
float toneWithClicks (int channel, int i)
{
    auto t = double (i) / kRate;
    auto envelope = 0.35 + 0.15 * std::sin (2 * M_PI * 0.7 * t);
    auto click = (i % 16317) < 40 ? 0.3 * std::sin (2 * M_PI * 3000 * t) : 0.0;
    return float (envelope * std::sin (2 * M_PI * (330.0 + 55 * channel) * t) + 0.1 * std::sin (2 * M_PI * 1234.5 * t) + click);
}

struct DecodeOggMp3AiffTest : ::testing::Test
{
    test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::String error;

    DecodeOggMp3AiffTest() { registerFormats (formats); }

    juce::File encoded (const char* name, const char* muxer, const char* encoder, int frames)
    {
        auto file = scratch.folder.getChildFile (name);
        EXPECT_TRUE (test::encodeWithFfmpeg (file, muxer, encoder, kRate, frames, toneWithClicks)) << name;
        return file;
    }
};

int pagesIn (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    int pages = 0;
    auto* data = static_cast<const char*> (bytes.getData());
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        pages += std::memcmp (data + i, "OggS", 4) == 0;
    return pages;
}

// The decoded track against libvorbisfile's plain decode: same length, and
// the same samples up to the two decoders' float rounding.
void expectAsVorbisfile (const Track& track, const juce::File& file)
{
    auto reference = test::vorbisfileDecode (file);
    ASSERT_GT (reference.getNumSamples(), 0);
    ASSERT_EQ (track.audio.getNumSamples(), reference.getNumSamples()) << file.getFileName();
    float worst = 0;
    int worstAt = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
            if (auto d = std::abs (track.audio.getSample (c, i) - reference.getSample (c, i)); d > worst)
            {
                worst = d;
                worstAt = i;
            }
    EXPECT_LT (worst, 1.0e-5f) << file.getFileName() << " at frame " << worstAt;
}

TEST_F (DecodeOggMp3AiffTest, OggCutByStreamCopyDecodesAsVorbisfile)
{
    auto whole = encoded ("whole.ogg", "ogg", "libvorbis", 6 * kRate);
    // The first packet kept begins a few hundred samples after the cut, so
    // the first page's granule position counts more than it decodes: the
    // drift on which a seeking reader repeats or skips blocks.
    auto cut = scratch.folder.getChildFile ("cut.ogg");
    ASSERT_TRUE (test::streamCopyCut (whole, cut, kRate / 2 + 321));
    for (auto& file : { whole, cut })
    {
        auto track = decode (file, formats, error);
        ASSERT_NE (track, nullptr) << error;
        EXPECT_EQ (track->sampleRate, kRate);
        expectAsVorbisfile (*track, file);
    }
}

TEST_F (DecodeOggMp3AiffTest, LongOggWithManyPagesDecodesAsVorbisfile)
{
    auto whole = encoded ("long.ogg", "ogg", "libvorbis", 30 * kRate);
    auto cut = scratch.folder.getChildFile ("long cut.ogg");
    ASSERT_TRUE (test::streamCopyCut (whole, cut, 3 * kRate + 77));
    EXPECT_GT (pagesIn (cut), 100);
    auto track = decode (cut, formats, error);
    ASSERT_NE (track, nullptr) << error;
    expectAsVorbisfile (*track, cut);
}

// A first page that counts fewer samples than its packets decode to says
// the stream starts partway into them: what lies before is dropped, so the
// track has the length the granule positions give and from there on the
// same samples as a copy of the same packets that starts at zero.
// (libvorbisfile's plain decode drops at most one block here, and at the
// end of the first page rather than at the start.)
TEST_F (DecodeOggMp3AiffTest, OggStartingBeforeZeroDropsWhatLiesBefore)
{
    auto whole = encoded ("whole.ogg", "ogg", "libvorbis", 6 * kRate);
    auto fromZero = scratch.folder.getChildFile ("from zero.ogg");
    auto early = scratch.folder.getChildFile ("early.ogg");
    ASSERT_TRUE (test::streamCopyCut (whole, fromZero, kRate / 2));
    ASSERT_TRUE (test::streamCopyCut (whole, early, kRate / 2, -3000));

    auto reference = test::vorbisfileDecode (fromZero);
    std::int64_t declared = 0;
    test::vorbisfileDecode (early, &declared);
    auto track = decode (early, formats, error);
    ASSERT_NE (track, nullptr) << error;
    ASSERT_EQ (track->audio.getNumSamples(), declared);
    auto dropped = reference.getNumSamples() - track->audio.getNumSamples();
    EXPECT_GT (dropped, 500);
    EXPECT_LT (dropped, 3000);
    float worst = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < track->audio.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (track->audio.getSample (c, i) - reference.getSample (c, i + dropped)));
    EXPECT_LT (worst, 1.0e-5f);
}

// Where the decoded copy lines up best with the source, in samples
// (positive: the copy is late), over a stretch holding a click.
int lagAgainstSource (const juce::AudioBuffer<float>& audio, int maxLag)
{
    constexpr int from = 12000, to = 28000;
    std::vector<float> source;
    for (int i = from; i < to; ++i)
        source.push_back (toneWithClicks (0, i));
    int best = 0;
    double bestError = 1.0e30;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        double error = 0;
        auto* decoded = audio.getReadPointer (0, from + lag);
        for (size_t i = 0; i < source.size(); ++i)
            error += (decoded[i] - source[i]) * (decoded[i] - source[i]);
        if (error < bestError)
        {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

// The larger of the two channels' relative errors over the first `frames`.
double relativeError (const juce::AudioBuffer<float>& audio, int frames)
{
    return std::max (test::relativeError (audio, toneWithClicks, 0, 0, frames),
                     test::relativeError (audio, toneWithClicks, 1, 0, frames));
}

TEST_F (DecodeOggMp3AiffTest, Mp3StartsOnItsFirstSourceSampleAndHasItsLength)
{
    constexpr int frames = 2 * kRate + 123;
    auto file = encoded ("Artist - Lame.mp3", "mp3", "libmp3lame", frames);
    // FFmpeg's muxer writes the Xing/Info frame with the LAME extension that
    // carries the encoder delay and padding.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    std::string head (static_cast<const char*> (bytes.getData()), std::min<size_t> (bytes.getSize(), 2000));
    EXPECT_NE (head.find ("Info"), std::string::npos);
    EXPECT_NE (head.find ("Lavf"), std::string::npos);  // its version string, where lame writes "LAME"

    auto track = decode (file, formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_EQ (track->audio.getNumSamples(), frames);
    EXPECT_LE (std::abs (lagAgainstSource (track->audio, 2400)), 2);
    EXPECT_LT (relativeError (track->audio, frames), 0.1);
    EXPECT_EQ (track->artist, "Artist");
    EXPECT_EQ (track->title, "Lame");
}

TEST_F (DecodeOggMp3AiffTest, AiffCompressionsJuceRefusesDecodeThroughFfmpeg)
{
    constexpr int frames = 64 * 300;
    struct Case { const char* encoder; double tolerance; int extra; };
    const Case cases[] = {
        { "pcm_alaw", 0.03, 0 },
        { "pcm_mulaw", 0.03, 0 },
        { "pcm_f64be", 1.0e-6, 0 },
        { "adpcm_ima_qt", 0.1, 64 },
    };
    for (auto& c : cases)
    {
        auto file = encoded ((juce::String (c.encoder) + ".aiff").toRawUTF8(), "aiff", c.encoder, frames);
        // JUCE's own reader refuses it; `decode` then falls back on FFmpeg.
        juce::AiffAudioFormat aiff;
        EXPECT_EQ (std::unique_ptr<juce::AudioFormatReader> (aiff.createReaderFor (file.createInputStream().release(), true)), nullptr);

        auto track = decode (file, formats, error);
        ASSERT_NE (track, nullptr) << c.encoder << ": " << error;
        EXPECT_EQ (track->sampleRate, kRate);
        EXPECT_GE (track->audio.getNumSamples(), frames) << c.encoder;
        EXPECT_LE (track->audio.getNumSamples(), frames + c.extra) << c.encoder;
        EXPECT_LT (relativeError (track->audio, frames), c.tolerance) << c.encoder;
    }
}

TEST_F (DecodeOggMp3AiffTest, DamagedFilesOfEachRoutedExtensionAreRefused)
{
    constexpr int frames = kRate / 2;
    struct Source { const char* extension; const char* muxer; const char* encoder; size_t headerCut; };
    const Source sources[] = {
        { ".ogg", "ogg", "libvorbis", 100 },
        { ".mp3", "mp3", "libmp3lame", 200 },
        { ".aif", "aiff", "pcm_alaw", 40 },
        { ".aiff", "aiff", "pcm_f64be", 40 },
    };
    juce::Random random (36);
    for (auto& source : sources)
    {
        auto good = encoded ((juce::String ("good") + source.extension).toRawUTF8(), source.muxer, source.encoder, frames);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (good.loadFileAsData (bytes));
        auto name = juce::String ("damaged") + source.extension;

        juce::MemoryBlock garbage (5000);
        for (size_t i = 0; i < garbage.getSize(); ++i)
            garbage[i] = char (random.nextInt (256));
        const juce::MemoryBlock refused[] = { {}, garbage, juce::MemoryBlock (bytes.getData(), source.headerCut) };
        for (auto& content : refused)
        {
            error = {};
            auto file = scratch.folder.getChildFile (name);
            file.replaceWithData (content.getData(), content.getSize());
            EXPECT_EQ (decode (file, formats, error), nullptr) << name << ", " << content.getSize() << " bytes";
            EXPECT_EQ (error, "can't read " + name) << content.getSize() << " bytes";
        }

        // Cuts and garbled copies: each decodes or is refused, never crashes.
        for (int round = 0; round < 30; ++round)
        {
            juce::MemoryBlock copy (bytes);
            if (round % 2 == 0)
                copy.setSize (size_t (random.nextInt (int (bytes.getSize()))));
            else
                for (int k = 0; k < 20; ++k)
                    copy[size_t (random.nextInt (int (copy.getSize())))] = char (random.nextInt (256));
            auto damaged = scratch.folder.getChildFile (name);
            damaged.replaceWithData (copy.getData(), copy.getSize());
            error = {};
            auto track = decode (damaged, formats, error);
            EXPECT_TRUE (track != nullptr || error == "can't read " + name || error == name + " is empty") << error;
        }
    }
}

TEST_F (DecodeOggMp3AiffTest, EachExtensionOpensOnlyItsOwnContainer)
{
    constexpr int frames = kRate / 4;
    auto wav = encoded ("a.wav", "wav", "pcm_s16le", frames);
    auto mp3 = encoded ("a.mp3", "mp3", "libmp3lame", frames);
    auto ogg = encoded ("a.ogg", "ogg", "libvorbis", frames);
    struct Case { juce::File content; const char* name; };
    const Case cases[] = {
        { wav, "wave.ogg" }, { wav, "wave.mp3" }, { wav, "wave.aif" },
        { mp3, "mpeg.ogg" }, { mp3, "mpeg.aiff" }, { mp3, "mpeg.m4a" },
        { ogg, "vorbis.mp3" }, { ogg, "vorbis.aif" }, { ogg, "vorbis.caf" },
    };
    for (auto& c : cases)
    {
        auto file = scratch.folder.getChildFile (c.name);
        ASSERT_TRUE (c.content.copyFileTo (file));
        error = {};
        EXPECT_EQ (decode (file, formats, error), nullptr) << c.name;
        EXPECT_EQ (error, "can't read " + juce::String (c.name));
    }
    for (auto& file : { mp3, ogg })
        EXPECT_NE (decode (file, formats, error), nullptr) << error;
}

} // namespace
} // namespace corandel
