#include "fx/KivoRig.h"
#include "fx/MixFxKnob.h"
#include "support/AllocationTrap.h"

#include "support/ListeningFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using corandel::test::noiseAt;
using corandel::test::rmsDb;
namespace k = tarn::kivo;

namespace
{
constexpr double kRate = 48000;
constexpr double kTwoPi = 6.283185307179586;

// Two bars of a 120 bpm drum loop: kick on every beat, snare on two and four,
// closed hats on the eighths.
void drumLoop (long i, float& l, float& r)
{
    const long beat = 24000, eighth = beat / 2;
    const long bar = 4 * beat;
    l = r = 0;
    if (i >= 2 * bar)
        return;
    const double tk = (double) (i % beat) / kRate;
    const float kick = (float) (0.8 * std::sin (kTwoPi * (45 * tk + 75 * 0.03 * (1 - std::exp (-tk / 0.03))))
                                * std::exp (-tk / 0.18));
    const long inBar = i % bar;
    float snare = 0;
    if (inBar >= beat && inBar < 2 * beat)
        snare = (float) std::exp (-(double) (inBar - beat) / (0.09 * kRate));
    else if (inBar >= 3 * beat)
        snare = (float) std::exp (-(double) (inBar - 3 * beat) / (0.09 * kRate));
    snare *= 0.5f * noiseAt (i) + 0.2f * (float) std::sin (kTwoPi * 185 * (double) (i % beat) / kRate);
    const float hat = (noiseAt (i, 0.25f) - noiseAt (i - 1, 0.25f)) * (float) std::exp (-(double) (i % eighth) / (0.02 * kRate));
    l = kick + snare + 0.8f * hat;
    r = kick + 0.8f * snare + hat;
}

juce::File soundsFolder()
{
    // the build folder holds the program at bin/corandel
    return juce::File (CORANDEL_PROGRAM).getParentDirectory().getParentDirectory().getChildFile ("sounds");
}


// One channel's effect step, as the strip runs it.
struct Channel
{
    Channel()
    {
        fx1.prepare (kRate);
        fx2.prepare (kRate);
        for (int type : { 25, 26, 27 })
            fx1.ensureTimeEffects (type);
        level.prepare (kRate);
    }
    void run (float knob, float* l, float* r, int n, float bpm = 120)
    {
        const auto begin = corandel::mixFxBegin (level, lastFx, &fx1, &fx2, knob, true, true, 0, bpm, kRate);
        for (int i = 0; i < n; ++i)
        {
            const float m = level.next();
            if (m > 0)
                corandel::mixFxProcess (&fx1, &fx2, begin.pick, m, begin.samplesPerBeat, l[i], r[i]);
        }
    }
    tarn::InsertFx fx1, fx2;
    corandel::MixFxLevel level;
    int lastFx = -1;
};
} // namespace

// Writes build/sounds/kivo-drums-knob-NN.wav for listening: the loop, then its tail.
TEST (KivoRender, DrumLoopAtFourKnobPositions)
{
    const int total = (int) (6 * kRate), loopEnd = (int) (4 * kRate);
    ASSERT_TRUE (soundsFolder().createDirectory());
    double previousTail = -1000;
    for (float knob : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        Channel channel;
        juce::AudioBuffer<float> audio (2, total);
        for (int i = 0; i < total; ++i)
            drumLoop (i, *audio.getWritePointer (0, i), *audio.getWritePointer (1, i));
        for (int start = 0; start < total; start += 512)
            channel.run (knob, audio.getWritePointer (0, start), audio.getWritePointer (1, start),
                         std::min (512, total - start));

        std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + total);
        for (float x : left)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4);
        // a higher knob: more of the cloud and a longer decay, so a louder tail
        const double tail = rmsDb (left, (size_t) loopEnd + 24000, 48000);
        EXPECT_GT (tail, -60.0) << knob;
        EXPECT_GT (tail, previousTail) << knob;
        previousTail = tail;

        const auto file = soundsFolder().getChildFile ("kivo-drums-knob-" + juce::String ((int) (knob * 100)) + ".wav");
        ASSERT_TRUE (corandel::test::writeListeningWav (file, audio, kRate)) << file.getFullPathName();
        EXPECT_GT (file.getSize(), (juce::int64) total * 6);
    }
}

// Every texture on, and a block that sends the network non-finite (so the
// end-of-block reset clears the rings): no allocation, no free.
TEST (KivoRender, TexturesAndTheResetGuardNeverAllocate)
{
    const auto p = corandel::test::kivoEverythingOn();
    auto broken = p;
    broken[k::kCold] = std::numeric_limits<float>::quiet_NaN();

    k::Engine engines[4];
    juce::AudioBuffer<float> block (2, 32);
    float checksum = 0;
    int guarded = 0;
    {
        corandel::test::AllocationTrap trap;
        for (int n = 0; n < 1500; ++n)
            for (auto& engine : engines)
            {
                for (int i = 0; i < 32; ++i)
                {
                    block.setSample (0, i, noiseAt (n * 32 + i));
                    block.setSample (1, i, n % 97 == 5 ? std::numeric_limits<float>::infinity() : noiseAt (n * 32 + i + 5));
                }
                engine.process (n == 700 ? broken : p, block, { 124, 0 });
                if (n == 700) // that block's output is lost; the guard starts the next one afresh
                    guarded += engine.fresh ? 1 : 0;
                else
                    checksum += block.getSample (0, 31);
            }
        EXPECT_EQ (trap.allocations(), 0u);
        EXPECT_EQ (trap.frees(), 0u);
    }
    EXPECT_TRUE (std::isfinite (checksum));
    EXPECT_EQ (guarded, 4);
}
