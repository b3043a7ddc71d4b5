#pragma once

#include "intake/Track.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corandel::test
{

// A track of the given length whose wave is drawn by the shape function
// (bin time in seconds -> low, mid, high 0..255); no audio is needed.
template <typename Shape>
std::shared_ptr<Track> waveTrack (double seconds, double bpm, double firstBeat, Shape shape)
{
    auto track = std::make_shared<Track>();
    track->title = "TEST";
    track->sampleRate = 48000;
    track->analysis.bpm = bpm;
    track->analysis.firstBeat = firstBeat;
    const auto bins = (size_t) std::llround (seconds * 150.0);
    track->analysis.wave.resize (bins);
    for (size_t i = 0; i < bins; ++i)
        track->analysis.wave[i] = shape ((double) i / 150.0);
    return track;
}

inline std::shared_ptr<Track> silentTrack (double seconds, double bpm = 120, double firstBeat = 0)
{
    return waveTrack (seconds, bpm, firstBeat, [] (double) { return WaveBin {}; });
}

// Music-like bins: a kick on every beat, a bass line, hats in between.
inline std::shared_ptr<Track> musicTrack (double seconds, double bpm = 126, double firstBeat = 0.2)
{
    return waveTrack (seconds, bpm, firstBeat, [=] (double t)
    {
        const double beat = 60.0 / bpm;
        const double phase = std::fmod (std::max (0.0, t - firstBeat), beat) / beat;
        const double bar = std::fmod (t / (beat * 16), 1.0);
        const auto kick = (std::uint8_t) std::clamp (235.0 * std::exp (-phase * 7.0) + 20.0 * bar, 0.0, 255.0);
        const auto mid = (std::uint8_t) std::clamp (90.0 + 70.0 * std::sin (t * 3.1) * std::sin (t * 0.7), 0.0, 255.0);
        const auto hat = (std::uint8_t) (std::abs (phase - 0.5) < 0.08 ? 170 : 40 + (int) (30 * bar));
        return WaveBin { kick, mid, hat };
    });
}

} // namespace corandel::test
