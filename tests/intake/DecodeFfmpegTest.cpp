/*
 * Encodes synthetic signals with FFmpeg into scratch files and checks what comes back: samples,
 * length, rate, names and error text. The main signal is a pure function of channel and sample
 * index, so decoded audio can be compared with it at any position without a stored reference. Some
 * tests go through decode, others open a reader from the registered formats to look at seeking,
 * counting and metadata. Damaged input has to end in a track or a known error text, and a last
 * test redirects standard error to show that FFmpeg's log messages stay out of it.
 */
#include "intake/Decode.h"
#include "intake/FfmpegAudioFormat.h"
#include "intake/FileTags.h"
#include "FileTagsFixtures.h"
#include "FfmpegEncoder.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace corandel
{
namespace
{

constexpr int kRate = 44100;

// Two inharmonic partials under a slow envelope: any misalignment between
// source and decoded copy shows as a large error.
float source (int channel, int i)
{
    // Time is derived from kRate, so a file made from this signal has to be encoded at that rate.
    auto t = double (i) / kRate;
    // The envelope stays between 0.1 and 0.9 and the partials add up to at most 0.6, so the signal
    // stays below 0.54 and can't clip in 16-bit files. The first partial is 440 Hz on channel 0
    // and 550 Hz on channel 1, so swapped channels show too.
    auto envelope = 0.5 + 0.4 * std::sin (2 * M_PI * 1.3 * t);
    return float (envelope * (0.4 * std::sin (2 * M_PI * (440.0 + 110 * channel) * t) + 0.2 * std::sin (2 * M_PI * 1234.5 * t)));
}

// Looks the encoder up by codec id and passes its name on. An FFmpeg build without that encoder
// gives false, which the caller's ASSERT_TRUE reports.
bool encode (const juce::File& file, const char* muxer, AVCodecID codecId, int frames,
             const char* title = nullptr, const char* artist = nullptr)
{
    auto* codec = avcodec_find_encoder (codecId);
    return codec != nullptr && test::encodeWithFfmpeg (file, muxer, codec->name, kRate, frames, source, title, artist);
}

struct DecodeFfmpegTest : ::testing::Test
{
    test::ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::String error;

    DecodeFfmpegTest() { registerFormats (formats); }
};

// Relative RMS error of channel `c` against the source, the ends left out.
double relativeError (const juce::AudioBuffer<float>& audio, int c, int skip)
{
    // With 88323 samples and a skip of 1024, samples 1024 up to 87299 are compared.
    return test::relativeError (audio, source, c, skip, audio.getNumSamples() - skip);
}

TEST_F (DecodeFfmpegTest, AacInM4aMatchesItsSource)
{
    // 88323 samples are 86 AAC frames of 1024 and 259 more, so the exact length can come back only
    // if priming and end padding are trimmed.
    constexpr int frames = 2 * kRate + 123;
    // The file name alone would give "Someone" and "Song"; the names expected below show that the
    // container's metadata wins.
    auto file = scratch.folder.getChildFile ("Someone - Song.m4a");
    ASSERT_TRUE (encode (file, "ipod", AV_CODEC_ID_AAC, frames, "Encoded Title", "Encoded Artist"));

    auto track = decode (file, formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_EQ (track->sampleRate, kRate);
    EXPECT_EQ (track->audio.getNumSamples(), frames);
    EXPECT_LT (relativeError (track->audio, 0, 1024), 0.1);
    EXPECT_LT (relativeError (track->audio, 1, 1024), 0.1);
    EXPECT_EQ (track->title, "Encoded Title");
    EXPECT_EQ (track->artist, "Encoded Artist");

    // The reader alone gives the same names through its metadata.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues["title"], "Encoded Title");
    EXPECT_EQ (reader->metadataValues["artist"], "Encoded Artist");
    FileTags tags;
    filetags::read (file, tags, false);
    EXPECT_EQ (tags.title, "Encoded Title");
}

TEST_F (DecodeFfmpegTest, CutOffUtf8InTheContainerNamesBecomesAReplacement)
{
    // Found by fuzzing: an artist that is the single byte CB (the start of a
    // two-byte sequence) was read past its end on every load.
    auto file = scratch.folder.getChildFile ("cut.m4a");
    // E2 82 are the first two bytes of a three-byte sequence. The cut sequence becomes one U+FFFD
    // (EF BF BD), not one for each byte.
    ASSERT_TRUE (encode (file, "ipod", AV_CODEC_ID_AAC, kRate / 4, "Ok\xe2\x82", "\xcb"));
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues["artist"], juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd")));
    EXPECT_EQ (reader->metadataValues["title"], juce::String (juce::CharPointer_UTF8 ("Ok\xef\xbf\xbd")));
}

TEST_F (DecodeFfmpegTest, ReadsFromAnyPositionAgain)
{
    constexpr int frames = kRate;
    auto file = scratch.folder.getChildFile ("seek.m4a");
    ASSERT_TRUE (encode (file, "ipod", AV_CODEC_ID_AAC, frames));
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);

    juce::AudioBuffer<float> whole (2, frames), part (2, 500);
    ASSERT_TRUE (reader->read (&whole, 0, frames, 0, true, true));
    // The read above ended at 44100, so this one jumps back to 30000 and the next further back to
    // 100. The samples must be equal, not just close: AAC frames overlap their neighbours, so a
    // decoder restarted without the preceding frame would give other values.
    ASSERT_TRUE (reader->read (&part, 0, 500, 30000, true, true));
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ (part.getSample (1, i), whole.getSample (1, 30000 + i));
    ASSERT_TRUE (reader->read (&part, 0, 500, 100, true, true));
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ (part.getSample (0, i), whole.getSample (0, 100 + i));

    // Past the end reads silence.
    part.clear();
    // Covers samples 44000 to 44499 of a 44100-sample file: 100 real ones, then 400 past the end.
    // The read still succeeds, and index 499 must be zero.
    ASSERT_TRUE (reader->read (&part, 0, 500, frames - 100, true, true));
    EXPECT_EQ (part.getSample (0, 499), 0.0f);
}

TEST_F (DecodeFfmpegTest, RawAdtsLengthIsCountedByDecoding)
{
    constexpr int frames = kRate + 500;
    auto file = scratch.folder.getChildFile ("raw.aac");
    ASSERT_TRUE (encode (file, "adts", AV_CODEC_ID_AAC, frames));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    // ADTS carries no priming or end trim: every decoded frame counts.
    EXPECT_EQ (reader->lengthInSamples % 1024, 0);
    // 44600 source samples need at least 44 frames of 1024, which is 45056. The upper bound of
    // 47672 leaves room for 46 frames, the extra ones being priming and flush.
    EXPECT_GE (reader->lengthInSamples, frames);
    EXPECT_LE (reader->lengthInSamples, frames + 3 * 1024);

    juce::AudioBuffer<float> audio (2, int (reader->lengthInSamples));
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    // The last frame still holds decoded audio, so the length is not an overestimate.
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples() - 3072, 2048), 0.01f);
}

TEST_F (DecodeFfmpegTest, PcmInCafIsExact)
{
    constexpr int frames = 12345;
    auto file = scratch.folder.getChildFile ("pcm.caf");
    ASSERT_TRUE (encode (file, "caf", AV_CODEC_ID_PCM_S16LE, frames));
    auto track = decode (file, formats, error);
    ASSERT_NE (track, nullptr) << error;
    ASSERT_EQ (track->audio.getNumSamples(), frames);
    // One 16-bit step is about 0.00003, so the tolerance allows rounding and little else. Every
    // eleventh sample is enough to show a shift.
    for (int i = 0; i < frames; i += 11)
        EXPECT_NEAR (track->audio.getSample (1, i), source (1, i), 1.0e-4);
}

TEST_F (DecodeFfmpegTest, FortyFiveMinutesIsTheLimitWithoutDecodingLongerFilesToTheEnd)
{
    // 1000 samples a second keeps 45 minutes small.
    constexpr int rate = 1000;
    // A ramp from -0.25 to 0.245 that repeats every 100 samples and ignores the channel.
    auto quiet = [] (int, int i) { return float ((i % 100) - 50) / 200.0f; };
    auto exact = scratch.folder.getChildFile ("exact.caf");
    auto over = scratch.folder.getChildFile ("over.caf");
    ASSERT_TRUE (test::encodeWithFfmpeg (exact, "caf", "pcm_s16le", rate, 2700 * rate, quiet));
    // One sample more than 2,700,000, so the limit is tested to the sample.
    ASSERT_TRUE (test::encodeWithFfmpeg (over, "caf", "pcm_s16le", rate, 2700 * rate + 1, quiet));
    auto track = decode (exact, formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_EQ (track->audio.getNumSamples(), 2700 * rate);
    EXPECT_EQ (decode (over, formats, error), nullptr);
    EXPECT_EQ (error, "over.caf is longer than 45 minutes");

    // The reader stops counting once past its longest length.
    FfmpegAudioFormat capped ({ ".caf" }, "caf", 60.0);
    // The released stream passes to the reader; the true has the format delete it if opening
    // fails.
    std::unique_ptr<juce::AudioFormatReader> reader (capped.createReaderFor (over.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // At 60 seconds the cap is 60000 samples. The count must end above it, so that a caller can
    // tell the file is too long, yet far below the 2,700,001 the file holds.
    EXPECT_GT (reader->lengthInSamples, 60 * rate);
    EXPECT_LT (reader->lengthInSamples, 70 * rate);
}

TEST_F (DecodeFfmpegTest, Mp3WithId3Decodes)
{
    // 44100 samples are 38 MP3 frames of 1152 and 324 more, so the untrimmed length can't match by
    // chance.
    constexpr int frames = kRate;
    auto file = scratch.folder.getChildFile ("Name - Only.mp3");
    ASSERT_TRUE (test::encodeWithFfmpeg (file, "mp3", "libmp3lame", kRate, frames, source, "Mp3 Title", "Mp3 Artist"));
    auto track = decode (file, formats, error);
    ASSERT_NE (track, nullptr) << error;
    EXPECT_EQ (track->sampleRate, kRate);
    // The encoder's delay and padding are trimmed, as its Info frame says.
    EXPECT_EQ (track->audio.getNumSamples(), frames);
    EXPECT_GT (track->audio.getMagnitude (1, 0, track->audio.getNumSamples()), 0.3f);
    EXPECT_EQ (track->title, "Mp3 Title");
    EXPECT_EQ (track->artist, "Mp3 Artist");
}

TEST_F (DecodeFfmpegTest, DamagedAndDisguisedFilesAreRefused)
{
    constexpr int frames = kRate / 2;
    auto good = scratch.folder.getChildFile ("good.m4a");
    ASSERT_TRUE (encode (good, "ipod", AV_CODEC_ID_AAC, frames));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    // Cuts and garbled copies: each decodes or is refused, never crashes.
    juce::Random random (42);
    for (int round = 0; round < 40; ++round)
    {
        juce::MemoryBlock copy (bytes);
        // Even rounds cut the file to between 0 and size - 1 bytes; odd rounds overwrite up to 20
        // bytes, fewer if a position is drawn twice.
        if (round % 2 == 0)
            copy.setSize (size_t (random.nextInt (int (bytes.getSize()))));
        else
            for (int k = 0; k < 20; ++k)
                static_cast<char*> (copy.getData())[random.nextInt (int (copy.getSize()))] = char (random.nextInt (256));
        auto damaged = scratch.folder.getChildFile ("damaged.m4a");
        damaged.replaceWithData (copy.getData(), copy.getSize());
        // Cleared each round, so that a message left by an earlier refusal can't satisfy the check
        // below.
        error = {};
        auto track = decode (damaged, formats, error);
        EXPECT_TRUE (track != nullptr || error == "can't read damaged.m4a" || error == "damaged.m4a is empty") << error;
    }

    // A WAV named .m4a is not opened by a demuxer outside the allowed ones.
    auto wav = scratch.folder.getChildFile ("wave.m4a");
    // The muxer argument decides the container here, not the extension, which is how a WAV gets an
    // .m4a name.
    ASSERT_TRUE (encode (wav, "wav", AV_CODEC_ID_PCM_S16LE, 1000));
    EXPECT_EQ (decode (wav, formats, error), nullptr);
    EXPECT_EQ (error, "can't read wave.m4a");
}

} // namespace
} // namespace corandel

namespace corandel
{
TEST (FfmpegLog, NothingReachesStandardError)
{
    FfmpegAudioFormat format ({ ".m4a" }, "mov", 60.0);
    const auto captured = juce::File::createTempFile (".log");
    // Flushed first, so that text already buffered goes to the real standard error and not into
    // the capture.
    std::fflush (stderr);
    // Redirecting descriptor 2 itself also catches output that bypasses stdio. The duplicate keeps
    // the original open so it can be put back.
    const int saved = ::dup (2);
    const int into = ::open (captured.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Checked before descriptor 2 is replaced, so a failed open leaves standard error as it was.
    ASSERT_GE (into, 0);
    ::dup2 (into, 2);
    // FFmpeg's default log level would print both messages, so an empty capture means they were
    // held back and not merely filtered by level.
    av_log (nullptr, AV_LOG_PANIC, "a decoder's complaint\n");
    av_log (nullptr, AV_LOG_ERROR, "No JPEG data found in image\n");
    // Must come before descriptor 2 is restored, or buffered text would miss the capture.
    std::fflush (stderr);
    ::dup2 (saved, 2);
    ::close (saved);
    ::close (into);
    EXPECT_EQ (captured.loadFileAsString(), juce::String());
    captured.deleteFile();
}
} // namespace corandel
