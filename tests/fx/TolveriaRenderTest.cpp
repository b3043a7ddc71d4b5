/*
 * Runs the echo in the two ways it is driven while playing: directly in blocks of 32, and through
 * the mixer's knob. The first test watches for memory use while the settings change. The second
 * builds a drum and chord loop, has mixFxBegin choose the effect for each block and mixFxProcess
 * apply it sample by sample, then measures the tail and writes a WAV file.
 */
#include "fx/MixFxKnob.h"
#include "fx/TolveriaRig.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include "support/ListeningFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

using namespace tarn::tolveria;

// Every character, path and voice in turn, blocks of 32 as the slot hands
// them over, a loop gone non-finite on the way: no allocation, no free.
TEST (TolveriaRender, NoAllocationWithEveryVoiceOn)
{
    corandel::test::TolveriaRig rig;
    auto& p = rig.params;
    corandel::test::wakeEveryVoice (p);
    p[kSync] = 6;
    const auto input = corandel::test::noise (32 * 3000);
    juce::AudioBuffer<float> block (2, 32);
    float checksum = 0;

    // The trap comes after the rig, the noise and the block, so the memory they take is not
    // counted.
    corandel::test::AllocationTrap trap;
    for (int b = 0; b < 3000; ++b)
    {
        // Types change every 150 blocks and paths every 600, so all 16 pairs have been met by
        // block 2400. Freeze is on for 100 blocks from 300, 1000, 1700 and 2400, and the input
        // rests for the last 100 of every 300.
        p[kEchoType] = (float) ((b / 150) % 4);
        p[kPath] = (float) ((b / 600) % 4);
        p[kFreeze] = (b / 100) % 7 == 3 ? 1.0f : 0.0f;
        p[kWalls] = b % 1000 < 500 ? 1.1f : 0.5f;
        for (int i = 0; i < 32; ++i)
        {
            const float v = b % 300 < 200 ? input[(size_t) (32 * b + i)] : 0.0f;
            block.setSample (0, i, v);
            block.setSample (1, i, -v);
        }
        if (b == 2000)
            rig.engine.lineA.floorState = std::numeric_limits<float>::quiet_NaN(); // forces a reset
        rig.engine.process (p, block, { 126, 0 });
        // A NaN or infinity never leaves a running sum, so one check at the end covers the samples
        // added here, even those from around the forced reset.
        checksum += block.getSample (0, 31);
    }
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
    trap.disarm();
    EXPECT_TRUE (std::isfinite (checksum));
}

namespace
{
constexpr double kRate = 48000;
// 48000 * 60 / 128 = 22500 samples, a whole number, so beats fall exactly on samples.
constexpr int kBeat = 22500; // 128 bpm

// Two bars of a plain 128 bpm loop: kick, off-beat hat, a chord stab.
std::vector<float> loop128()
{
    // The last stab starts at 174375 and ends at 180375, which is 375 samples past the eight
    // beats. Without the extra beat that write would run off the end.
    std::vector<float> out ((size_t) (8 * kBeat + kBeat), 0.0f); // room for the last stab to ring out
    auto seed = 12345u;
    for (int beat = 0; beat < 8; ++beat)
    {
        const int at = beat * kBeat;
        double phase = 0;
        for (int i = 0; i < 9000; ++i)
        {
            // The pitch falls from 135 Hz towards 45, so the phase is summed step by step;
            // multiplying a changing pitch by the time would give the wrong sweep.
            phase += 2 * M_PI * (45 + 90 * std::exp (-i / 1500.0)) / kRate;
            out[(size_t) (at + i)] += (float) (0.6 * std::exp (-i / 4000.0) * std::sin (phase));
        }
        for (int i = 0; i < 2500; ++i)
        {
            // The unsigned product wraps round on purpose. The fixed seed makes the loop the same
            // on each run, and carrying it across beats gives each hat different noise.
            seed = seed * 1664525u + 1013904223u;
            const double white = (double) seed / 4294967296.0 - 0.5;
            out[(size_t) (at + kBeat / 2 + i)] += (float) (0.25 * std::exp (-i / 500.0) * white);
        }
        if (beat % 2 == 1)
            for (int i = 0; i < 6000; ++i)
            {
                double chord = 0;
                for (const double hz : { 220.0, 261.63, 329.63 })
                    chord += std::sin (2 * M_PI * hz * i / kRate);
                // Stabs are added, not assigned, because each one runs 375 samples into the next
                // beat, where a kick may already begin.
                out[(size_t) (at + 3 * kBeat / 4 + i)] += (float) (0.12 * std::exp (-i / 2500.0) * chord);
            }
    }
    return out;
}

juce::File buildFolder()
{
    // the program sits in <build>/bin
    return juce::File (CORANDEL_PROGRAM).getParentDirectory().getParentDirectory();
}

} // namespace

// A 128 bpm loop through the mixer's TOLVERIA at three knob positions, written
// to build/sounds for listening; the tail after the loop grows with the knob.
TEST (TolveriaRender, LoopAtThreeKnobPositions)
{
    const auto dry = loop128();
    const int total = (int) dry.size() + 2 * (int) kRate;
    double lastTail = 0;
    for (const float knob : { 0.3f, 0.6f, 1.0f })
    {
        tarn::InsertFx fx1, fx2;
        fx1.prepare (kRate);
        fx2.prepare (kRate);
        fx1.ensureTimeEffects (tarn::kSuiteTolveria);
        corandel::MixFxLevel level;
        level.prepare (kRate);
        // Kept outside the block loop, like the level, so that both last from one block to the
        // next.
        int lastFx = -1;

        std::vector<float> left ((size_t) total, 0.0f);
        std::copy (dry.begin(), dry.end(), left.begin());
        auto right = left;
        for (int at = 0; at < total; at += 512)
        {
            const auto begin = corandel::mixFxBegin (level, lastFx, &fx1, &fx2, knob, true, true,
                                                     (int) corandel::MixFx::kTolveria, 128.0f, kRate);
            // 298500 samples are 583 full blocks and 4 samples more, so the last block has to be
            // cut short.
            for (int i = at; i < std::min (at + 512, total); ++i)
            {
                // The level moves on by one step per sample, even where it is 0 and the sample is
                // left dry.
                const float m = level.next();
                if (m > 0)
                    corandel::mixFxProcess (&fx1, &fx2, begin.pick, m, begin.samplesPerBeat,
                                            left[(size_t) i], right[(size_t) i]);
            }
        }
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_TRUE (std::isfinite (left[i]) && std::abs (left[i]) < 4) << i;

        // after the loop only the echoes are left
        const double tail = corandel::test::rms (left, (int) dry.size() + 4000, total);
        // For the first knob position lastTail is 0, so the tail only has to exist; after that
        // each must be over 1.5 times the one before.
        EXPECT_GT (tail, 1.5 * lastTail) << "knob " << knob;
        lastTail = tail;

        // Rounding guards against float error in the product, giving 30, 60 and 100 in the file
        // names.
        const auto name = "tolveria-128bpm-knob-" + juce::String (juce::roundToInt (knob * 100)) + ".wav";
        const float* channels[] = { left.data(), right.data() };
        EXPECT_TRUE (corandel::test::writeListeningWav (buildFolder().getChildFile ("sounds").getChildFile (name), channels, (int) left.size(), kRate)) << name;
    }
    EXPECT_GT (lastTail, 0.01);
}
