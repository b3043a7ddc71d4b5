#pragma once

// Synthetic audio whose truth is known, for the analysis tests.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corandel::test
{

inline constexpr double kTwoPi = 6.283185307179586;

inline double midiHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Distance between two beat phases, taken around the circle of one beat.
inline double phaseError (double a, double b, double beat)
{
    const double d = std::fmod (std::abs (a - b), beat);
    return std::min (d, beat - d);
}

// JUCE leaves a new buffer's samples undefined.
inline juce::AudioBuffer<float> silence (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    audio.clear();
    return audio;
}

// Adds `seconds` of sound from `start` seconds on to every channel, sample i
// of it from soundAt (i); what falls outside the buffer is skipped and never
// asked for.
template <typename SoundAt>
inline void addSound (juce::AudioBuffer<float>& audio, double sr, double start, double seconds, SoundAt soundAt)
{
    const int first = (int) std::lround (start * sr);
    const int length = (int) (seconds * sr);
    for (int i = 0; i < length && first + i < audio.getNumSamples(); ++i)
    {
        if (first + i < 0)
            continue;
        const float v = soundAt (i);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            audio.addSample (c, first + i, v);
    }
}

// Adds one kick drum starting at `start` seconds: a pitch drop from 150 Hz to
// 50 Hz under a fast decay, with a short click on top.
inline void addKick (juce::AudioBuffer<float>& audio, double sr, double start, float level, juce::Random& noise)
{
    double phase = 0;
    addSound (audio, sr, start, 0.3, [&] (int i) {
        const double t = i / sr;
        phase += kTwoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / sr;
        const double body = std::sin (phase) * std::exp (-t / 0.12);
        const double click = (noise.nextFloat() * 2.0 - 1.0) * std::exp (-t / 0.002) * 0.5;
        return (float) (level * (body + click));
    });
}

// Adds a short noise burst (a closed hi-hat) at `start` seconds.
inline void addHat (juce::AudioBuffer<float>& audio, double sr, double start, float level, juce::Random& noise)
{
    float last = 0;
    addSound (audio, sr, start, 0.04, [&] (int i) {
        const float n = noise.nextFloat() * 2.0f - 1.0f;
        const auto v = (float) (level * (n - last) * std::exp (-(i / sr) / 0.01));
        last = n;
        return v;
    });
}

// A four-to-the-floor track: kicks on every beat from `firstBeat`, hi-hats
// between them and a quiet chord underneath.
inline juce::AudioBuffer<float> kickTrack (double bpm, double firstBeat, double seconds,
                                           double sr = 44100, int channels = 2, bool hats = true)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * sr));
    audio.clear();
    juce::Random noise (1234);

    const double beat = 60.0 / bpm;
    for (double t = firstBeat; t < seconds; t += beat)
    {
        addKick (audio, sr, t, 0.7f, noise);
        if (hats)
            addHat (audio, sr, t + beat / 2, 0.2f, noise);
    }

    const int pad[] = { 57, 60, 64 };
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        double v = 0;
        for (int note : pad)
            v += 0.02 * std::sin (kTwoPi * midiHz (note) * i / sr);
        for (int c = 0; c < channels; ++c)
            audio.addSample (c, i, (float) v);
    }
    return audio;
}

// A plain click track: 2 ms noise clicks on every beat, nothing else.
inline juce::AudioBuffer<float> clickTrack (double bpm, double firstBeat, double seconds, double sr = 44100)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * sr));
    audio.clear();
    juce::Random noise (99);
    for (double t = firstBeat; t < seconds; t += 60.0 / bpm)
    {
        const int first = (int) std::lround (t * sr);
        for (int i = 0; i < (int) (0.002 * sr) && first + i < audio.getNumSamples(); ++i)
        {
            const float v = 0.8f * (noise.nextFloat() * 2.0f - 1.0f);
            audio.setSample (0, first + i, v);
            audio.setSample (1, first + i, v);
        }
    }
    return audio;
}

// Equal-level sines of the given MIDI notes, as a mono signal.
inline std::vector<float> chord (const std::vector<int>& notes, double seconds, double rate)
{
    std::vector<float> mono ((std::size_t) (seconds * rate));
    for (std::size_t i = 0; i < mono.size(); ++i)
    {
        double v = 0;
        for (int note : notes)
            v += std::sin (kTwoPi * midiHz (note) * (double) i / rate);
        mono[i] = (float) (0.2 * v / (double) notes.size());
    }
    return mono;
}

// The same, as a stereo buffer.
inline juce::AudioBuffer<float> chordTrack (const std::vector<int>& notes, int samples, double sr)
{
    const auto mono = chord (notes, samples / sr + 1.0, sr);
    juce::AudioBuffer<float> audio (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        audio.setSample (0, i, mono[(std::size_t) i]);
        audio.setSample (1, i, mono[(std::size_t) i]);
    }
    return audio;
}

inline juce::AudioBuffer<float> sineTrack (double hz, float amplitude, double seconds, double sr = 44100, int channels = 2)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * sr));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto v = (float) (amplitude * std::sin (kTwoPi * hz * i / sr));
        for (int c = 0; c < channels; ++c)
            audio.setSample (c, i, v);
    }
    return audio;
}

} // namespace corandel::test
