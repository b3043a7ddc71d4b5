#pragma once

#include <atomic>
#include <cstdint>

namespace corandel
{

// The mixer models. The colour stage runs for every stored value above 0;
// only exactly rotary ignores the crossfader.
enum class MixerType : std::int32_t
{
    classic = 0, // faders and a crossfader, clean
    rotary = 1,  // level knobs, no crossfader, a fixed warm drive
    tubo = 2     // valve drive set by `drive`
};

// "CLASSIC", "ROTARY" or "TUBO" for a stored model clamped to 0..2.
const char* mixerTypeName (int type);

// Every mixer control and the published meters, as atomics: written by the
// views, the router and the saved state from any thread, read by the audio
// thread once per chunk. No two fields form a unit, so there is no lock.
struct MixerParams
{
    struct Channel
    {
        Channel (std::int32_t defaultSide = 0) : side (defaultSide) {}

        std::atomic<float> trim { 0 };        // dB; the strip clamps trim + auto gain to +-24
        std::atomic<float> autoGainDb { 0 };  // dB, added to trim while autoGain is on
        std::atomic<float> hi { 0.5f };       // 0..1, 0.5 flat, below 0.02 kills the band
        std::atomic<float> mid { 0.5f };
        std::atomic<float> low { 0.5f };
        std::atomic<float> filter { 0 };      // -1..1: below 0 low-pass, above 0 high-pass
        std::atomic<float> fader { 1 };       // 0..1, also the on-air test
        std::atomic<bool> cue { false };
        std::atomic<bool> autoGain { true };
        std::atomic<bool> on { true };
        std::atomic<std::int32_t> side;       // -1 A, 0 THRU, +1 B
        std::atomic<float> fx { 0 };          // 0..1 channel effect amount
        std::atomic<bool> fxEnabled { true };
        std::atomic<float> bpm { 120 };       // published: the deck's tempo, 120 without one
    };

    Channel channels[4] { { -1 }, { 1 }, { 0 }, { 0 } };

    std::atomic<float> xfader { 0.5f };      // 0 = side A
    std::atomic<bool> sharp { false };       // crossfader curve; false = SMOOTH
    std::atomic<float> master { 0.8f };      // 0.8 is unity gain
    std::atomic<float> phonesMix { 0 };      // 0 cue only .. 1 master only
    std::atomic<float> phones { 0.7f };      // headphone level
    std::atomic<bool> split { false };       // two outputs: master left, headphones right
    std::atomic<std::int32_t> fxType { 0 };  // the mixer effect for all channels, 0..3
    std::atomic<bool> fxOn { true };
    std::atomic<std::int32_t> mixerType { 0 }; // MixerType
    std::atomic<float> drive { 0.35f };      // TUBO drive 0..1

    // Published by the audio thread: the last chunk's values; readers hold peaks.
    std::atomic<float> driveGlow { 0 };
    std::atomic<float> peak[4] {};           // per channel after the strip
    std::atomic<float> masterPeak[2] {};     // left, right after the limiter
    std::atomic<float> gainReduction { 0 };  // dB, the limiter's deepest in the chunk
};

} // namespace corandel
