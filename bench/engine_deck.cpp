#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace
{
using corandel::Cmd;
using corandel::Command;

constexpr double kBlockSeconds = 512.0 / 48000.0;

// What a deck plays: two steady tones, or a beat with the spread of real
// dance music (a falling kick, noise hats, a chord, a bass line), which
// gives the stretcher transients and a full spectrum to work through.
enum class Content
{
    tones,
    beat
};

float beatSample (int i, double rate, double bpm, std::uint32_t& noise)
{
    constexpr double twoPi = 6.283185307179586;
    const double t = i / rate, beat = 60.0 / bpm;
    const double inBeat = std::fmod (t, beat), inHalf = std::fmod (t + beat / 2, beat);
    const double kick = std::sin (twoPi * (50.0 * inBeat + 7.0 * (1.0 - std::exp (-inBeat / 0.01)))) * std::exp (-inBeat / 0.15);
    noise = noise * 1664525u + 1013904223u;
    const double white = (double) (noise >> 8) / 8388608.0 - 1.0;
    const double hat = white * std::exp (-inHalf / 0.02);
    const double chord = std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.2 * t) + std::sin (twoPi * 329.6 * t);
    const double bass = std::sin (twoPi * 55.0 * t + 2.0 * std::sin (twoPi * 110.0 * t));
    return (float) (0.45 * kick + 0.12 * hat + 0.05 * chord + 0.15 * bass);
}

std::shared_ptr<const corandel::Track> deckTrack (double rate, double bpm, Content content = Content::tones)
{
    auto track = std::make_shared<corandel::Track>();
    track->sampleRate = rate;
    track->audio.setSize (2, (int) (90 * rate));
    std::uint32_t noise = (std::uint32_t) bpm;
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
    {
        const float v = content == Content::beat
                            ? beatSample (i, rate, bpm, noise)
                            : 0.3f * (float) std::sin (i * 0.031) + 0.1f * (float) std::sin (i * 0.0071);
        track->audio.setSample (0, i, v);
        track->audio.setSample (1, i, content == Content::beat ? v : 0.5f * v);
    }
    track->analysis.bpm = bpm;
    track->analysis.firstBeat = 0.05;
    return track;
}

// Four loaded decks, set up through commands as the controls would.
struct FourDecks
{
    explicit FourDecks (bool keyLock, int block = 512, Content content = Content::tones) : block (block)
    {
        engine.prepare (48000, block);
        const double bpms[] = { 124, 126, 128, 174 };
        for (int d = 0; d < 4; ++d)
        {
            // Tones alternate 44.1 and 48 kHz; beats are at 44.1 kHz, as most music is.
            const double rate = content == Content::beat || d % 2 == 0 ? 44100 : 48000;
            engine.load (d, deckTrack (rate, bpms[d], content), {});
            send (Cmd::keyLock, d, keyLock ? 1 : 0);
            send (Cmd::play, d);
        }
        engine.process (out.getArrayOfWritePointers(), 4, block);
    }

    void send (Cmd kind, int d, double value = 0) { engine.send (Command::make (kind, d, value)); }

    // Renders the four decks as renderBlock hands them their leads; returns seconds.
    double renderDecks()
    {
        const auto start = std::chrono::steady_clock::now();
        engine.rebuildLeads();
        for (int d = 0; d < rendered; ++d)
            engine.decks[(size_t) d].render (left.data(), right.data(), block, engine.leadFor (d));
        benchmark::DoNotOptimize (left.data());
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    void settle (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            engine.process (out.getArrayOfWritePointers(), 4, block);
    }

    int block;
    int rendered = 4; // decks timed by renderDecks, from deck 0 on
    corandel::Engine engine;
    juce::AudioBuffer<float> out { 4, 2048 };
    std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
};

void report (benchmark::State& state, double seconds, double worst = -1, double budgetPct = -1)
{
    const double share = seconds / (double) state.iterations() / kBlockSeconds;
    state.counters["realtime_share_pct"] = 100.0 * share;
    std::string label = "mean share of the 10.67 ms block: " + std::to_string (100.0 * share) + " %";
    if (budgetPct >= 0)
        label += " (budget " + std::to_string ((int) budgetPct) + " %)";
    if (worst >= 0)
    {
        state.counters["worst_block_pct"] = 100.0 * worst / kBlockSeconds;
        label += ", worst block: " + std::to_string (100.0 * worst / kBlockSeconds) + " %";
    }
    state.SetLabel (label);
}

// Renders one block per iteration (after an untimed step, when given) and
// reports the mean and the worst block.
void measure (benchmark::State& state, FourDecks& decks, const std::function<void()>& beforeEach = {},
              double budgetPct = -1)
{
    double seconds = 0, worst = 0;
    for (auto _ : state)
    {
        if (beforeEach)
            beforeEach();
        const double s = decks.renderDecks();
        seconds += s;
        worst = std::max (worst, s);
    }
    report (state, seconds, worst, budgetPct);
}

// Four decks at different speeds, loops running, plain (no key lock).
void decksPlayingLoops (benchmark::State& state)
{
    FourDecks decks (false);
    const double tempo[] = { -0.6, 0.25, 0.9, -1 };
    const double loops[] = { 4, 1, 0.5, 2 };
    for (int d = 0; d < 4; ++d)
    {
        decks.send (Cmd::tempoRange, d, 0.5);
        decks.send (Cmd::tempo, d, tempo[d]);
        decks.send (Cmd::loopAuto, d, loops[d]);
    }
    decks.settle (4);

    measure (state, decks);
}

// Four key-locked decks at rate 1.06, steady.
void keyLockedAtPlusSix (benchmark::State& state, Content content)
{
    FourDecks decks (true, 512, content);
    for (int d = 0; d < 4; ++d)
        decks.send (Cmd::tempo, d, 0.75); // 0.75 x 8 % = +6 %
    decks.settle (40);

    measure (state, decks, {}, 12);
}

void decksKeyLocked (benchmark::State& state) { keyLockedAtPlusSix (state, Content::tones); }

// The same on beats at 44.1 kHz: every deck resamples, and the stretcher
// meets transients and noise as it does on a DJ's music.
void decksKeyLockedOnBeats (benchmark::State& state) { keyLockedAtPlusSix (state, Content::beat); }

// Jumps the given key-locked decks, then renders blocks until every one of
// them hears its stretcher again: the jump's cost is spread over those blocks,
// so the figure is the costliest of them, as a share of one block.
void jumpsUntilHeard (benchmark::State& state, int block, int jumping, double budgetPct)
{
    FourDecks decks (true, block);
    for (int d = 0; d < 4; ++d)
    {
        decks.send (Cmd::tempo, d, 0.75);
        decks.send (Cmd::quantize, d, 0); // jump in the block asked, not on the next beat
    }
    decks.settle (48000 / block);
    decks.rendered = jumping;

    const double blockSeconds = block / 48000.0;
    double worstSum = 0, worstEver = 0;
    std::vector<double> worsts;
    bool forward = true;
    for (auto _ : state)
    {
        std::int64_t primes[4] {};
        for (int d = 0; d < jumping; ++d)
        {
            primes[d] = decks.engine.decks[(size_t) d].keyPrimes;
            // back and forth, so that the decks never run into the track's end
            decks.engine.applyCommand (Command::make (Cmd::beatJump, d, forward ? 0.5 : -0.5));
        }
        forward = ! forward;
        double worst = 0;
        for (int i = 0; i < 200; ++i)
        {
            worst = std::max (worst, decks.renderDecks());
            bool heard = true;
            for (int d = 0; d < jumping; ++d)
            {
                const auto& deck = decks.engine.decks[(size_t) d];
                heard = heard && deck.keyPrimes > primes[d] && deck.keyMix >= 1.0f;
            }
            if (heard)
                break;
        }
        worstSum += worst;
        worstEver = std::max (worstEver, worst);
        worsts.push_back (worst);
    }
    std::sort (worsts.begin(), worsts.end());
    const double median = worsts.empty() ? 0 : worsts[worsts.size() / 2];
    state.counters["costliest_block_pct"] = 100.0 * worstSum / (double) state.iterations() / blockSeconds;
    state.counters["median_costliest_pct"] = 100.0 * median / blockSeconds;
    state.counters["worst_block_pct"] = 100.0 * worstEver / blockSeconds;
    state.SetLabel (std::to_string (jumping) + " deck(s) jumping, costliest block after the jump: median "
                    + std::to_string (100.0 * median / blockSeconds) + " % of the "
                    + std::to_string (block) + "-sample block (budget " + std::to_string ((int) budgetPct)
                    + " %), worst " + std::to_string (100.0 * worstEver / blockSeconds) + " %");
}

// One key-locked deck re-priming at 128-sample blocks, timed alone.
void keyLockRePrime128 (benchmark::State& state) { jumpsUntilHeard (state, 128, 1, 25); }

// Four key-locked decks jumping in the same 512-sample block.
void keyLockFourJumps512 (benchmark::State& state) { jumpsUntilHeard (state, 512, 4, 50); }

// Four key-locked decks at rate 1.06 while one of them jumps every block:
// the block that primes the stretcher afresh is the costly one.
void decksKeyLockedJumping (benchmark::State& state)
{
    FourDecks decks (true);
    for (int d = 0; d < 4; ++d)
        decks.send (Cmd::tempo, d, 0.75);
    decks.settle (8);

    measure (state, decks, [&decks] { decks.engine.applyCommand (Command::make (Cmd::beatJump, 0, 0.5)); });
}

} // namespace

BENCHMARK (decksPlayingLoops)->Unit (benchmark::kMicrosecond);
BENCHMARK (decksKeyLocked)->Unit (benchmark::kMicrosecond);
BENCHMARK (decksKeyLockedOnBeats)->Unit (benchmark::kMicrosecond);
BENCHMARK (decksKeyLockedJumping)->Unit (benchmark::kMicrosecond);
BENCHMARK (keyLockRePrime128)->Unit (benchmark::kMicrosecond);
BENCHMARK (keyLockFourJumps512)->Unit (benchmark::kMicrosecond);
