// Decoding a 5-minute file into a track, reported as times faster than real
// time ("x_real_time" counter: seconds of audio decoded per second).

#include "intake/Decode.h"
#include "intake/FfmpegEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr int kRate = 44100;
constexpr int kSeconds = 300;

// i counts from the start of the file, not of a block, so blocks join without a jump. The three
// parts peak at 0.5 + 0.2 + 0.05 = 0.75 at most, which stays below full scale. The channel shifts
// the middle tone from 330 to 332 Hz, so the two sides are not identical.
float music (int channel, int i)
{
    auto t = double (i) / kRate;
    auto beat = std::exp (-8.0 * std::fmod (t, 0.5));
    return float (0.5 * beat * std::sin (2 * M_PI * 55 * t) + 0.2 * std::sin (2 * M_PI * (330 + 2 * channel) * t)
                  + 0.05 * std::sin (2 * M_PI * 5000 * t * (1 + 0.001 * std::sin (t))));
}

juce::File scratch()
{
    static auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corandel-bench-decode");
        f.createDirectory();
        return f;
    }();
    return folder;
}

juce::File fiveMinuteFlac()
{
    // A file left by an earlier run is reused without looking at its contents. After changing
    // music(), kRate or kSeconds, delete the scratch folder, or the old audio is still decoded.
    auto file = scratch().getChildFile ("five.flac");
    if (file.existsAsFile())
        return file;
    juce::FlacAudioFormat flac;
    // The writer owns the stream and completes the file when it is destroyed on return, before the
    // caller can decode it.
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 16, {}, 5));
    juce::AudioBuffer<float> block (2, kRate);
    for (int second = 0; second < kSeconds; ++second)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kRate; ++i)
                block.setSample (c, i, music (c, second * kRate + i));
        // Writing a second at a time keeps the buffer at 44,100 samples per channel instead of
        // 13,230,000.
        writer->writeFromAudioSampleBuffer (block, 0, kRate);
    }
    return file;
}

juce::File fiveMinutesEncoded (const char* name, const char* muxer, const char* encoder)
{
    auto file = scratch().getChildFile (name);
    if (! file.existsAsFile())
        corandel::test::encodeWithFfmpeg (file, muxer, encoder, kRate, kSeconds * kRate, music);
    return file;
}

void decodeFile (benchmark::State& state, const juce::File& file)
{
    juce::AudioFormatManager formats;
    corandel::registerFormats (formats);
    juce::String error;
    for (auto _ : state)
    {
        auto track = corandel::decode (file, formats, error);
        if (track == nullptr)
        {
            // SkipWithError does not leave the loop by itself, so the return is needed; it also
            // keeps a failed run from reporting a speed.
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        benchmark::DoNotOptimize (track->audio.getReadPointer (0));
    }
    // kIsRate only divides by time, so the iterations are multiplied in here: 3 decodes in 2 s
    // give 300 * 3 / 2 = 450.
    state.counters["x_real_time"] = benchmark::Counter (double (kSeconds) * double (state.iterations()), benchmark::Counter::kIsRate);
}

// The file is made while the arguments are evaluated, so encoding it on a first run is not timed.
void BM_DecodeFlac5Minutes (benchmark::State& state) { decodeFile (state, fiveMinuteFlac()); }
void BM_DecodeMp35Minutes (benchmark::State& state) { decodeFile (state, fiveMinutesEncoded ("five.mp3", "mp3", "libmp3lame")); }
void BM_DecodeOgg5Minutes (benchmark::State& state) { decodeFile (state, fiveMinutesEncoded ("five.ogg", "ogg", "libvorbis")); }

} // namespace

BENCHMARK (BM_DecodeFlac5Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeMp35Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeOgg5Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
