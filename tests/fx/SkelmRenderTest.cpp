#include "fx/MixFxKnob.h"

#include "support/ListeningFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kRate = 48000, kBpm = 124;
constexpr double kTwoPi = 2 * 3.141592653589793;

// Two bars of a plain house loop: kick on the beats, an open hat between
// them, and a saw bass with a fifth above.
juce::AudioBuffer<float> makeLoop()
{
    const double beat = 60.0 / kBpm;
    const int samples = (int) std::lround (8 * beat * kRate);
    juce::AudioBuffer<float> loop (2, samples);
    juce::Random noise (35);
    const double notes[8] = { 55, 55, 65.41, 55, 73.42, 55, 65.41, 49 };
    double bassPhase = 0;
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / kRate;
        const double inBeat = std::fmod (t, beat);
        const double kick = 0.8 * std::sin (kTwoPi * (45 * inBeat + 20 * (1 - std::exp (-inBeat * 30)))) * std::exp (-inBeat * 9);
        const double offBeat = std::fmod (t + beat / 2, beat);
        const double hat = 0.15 * (noise.nextFloat() * 2 - 1) * std::exp (-offBeat * 40);
        const double hz = notes[(int) (t / beat) % 8];
        bassPhase = std::fmod (bassPhase + hz / kRate, 1.0);
        const double saw = 2 * bassPhase - 1;
        const double fifth = std::sin (kTwoPi * hz * 3 * t);
        const double bass = 0.25 * saw * std::exp (-std::fmod (t, beat / 2) * 3) + 0.08 * fifth;
        loop.setSample (0, i, (float) (0.7 * (kick + hat + bass)));
        loop.setSample (1, i, (float) (0.7 * (kick + 0.8 * hat + bass)));
    }
    return loop;
}

juce::File soundsFolder()
{
    // the tests know the program's place in the build folder
    return juce::File (CORANDEL_PROGRAM).getParentDirectory().getParentDirectory().getChildFile ("sounds");
}

} // namespace

// A loop through SKELM with the FX knob at its middle, written for listening
// (build/sounds/, not part of the sources).
TEST (SkelmRender, LoopAtTheKnobsMiddle)
{
    const auto dry = makeLoop();
    auto wet = dry;
    tarn::InsertFx fx1, fx2;
    fx1.prepare (kRate);
    fx2.prepare (kRate);
    fx1.ensureTimeEffects (tarn::kSuiteQuisparo);
    const double samplesPerBeat = kRate * 60 / kBpm;
    double difference = 0, energy = 0;
    for (int i = 0; i < wet.getNumSamples(); ++i)
    {
        float l = wet.getSample (0, i), r = wet.getSample (1, i);
        corandel::mixFxProcess (&fx1, &fx2, 3, 0.5f, samplesPerBeat, l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r) && std::abs (l) <= 2 && std::abs (r) <= 2) << i;
        wet.setSample (0, i, l);
        wet.setSample (1, i, r);
        if (i >= 32)
        {
            const float before = dry.getSample (0, i - 32); // behind the slot's block
            difference += (l - before) * (l - before);
            energy += before * before;
        }
    }
    EXPECT_GT (difference, 0.05 * energy); // the filter is heard
    EXPECT_GT (wet.getRMSLevel (0, 0, wet.getNumSamples()), 0.5f * dry.getRMSLevel (0, 0, dry.getNumSamples()));

    const auto folder = soundsFolder();
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (corandel::test::writeListeningWav (folder.getChildFile ("skelm-loop-dry.wav"), dry, kRate));
    EXPECT_TRUE (corandel::test::writeListeningWav (folder.getChildFile ("skelm-loop-middle.wav"), wet, kRate));
}
