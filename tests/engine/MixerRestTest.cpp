#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace corandel
{
namespace
{

constexpr double kRate = 48000;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

float burst (long i)
{
    return 0.6f * (float) std::sin (kTwoPi * 55.0 * (double) i / kRate) + 0.3f * (float) std::sin (kTwoPi * 4100.0 * (double) i / kRate);
}

float nothing (long) { return 0.0f; }

// A prepared mixer fed on channel 0 a chunk at a time; keeps what came out.
struct RestRig
{
    RestRig()
    {
        mixer.prepare (kRate, kBlock);
        params.channels[0].filter = 0.5f; // the sweeps carry state too
        params.channels[0].hi = 0.8f;
    }

    std::vector<float> feed (const std::function<float (long)>& signal, double seconds)
    {
        std::vector<float> out;
        std::vector<float> l (kBlock), r (kBlock);
        for (long done = 0, total = (long) (seconds * kRate); done < total; done += kBlock)
        {
            const int n = (int) std::min<long> (kBlock, total - done);
            for (int i = 0; i < n; ++i)
                l[(size_t) i] = r[(size_t) i] = signal (clock + i);
            std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.0f);
            std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.0f);
            mixer.processStrip (0, l.data(), r.data(), n);
            clock += n;
            out.insert (out.end(), l.begin(), l.begin() + n);
        }
        return out;
    }

    MixerParams params;
    Mixer mixer { &params };
    long clock = 0;
};

// Takes every chunk and keeps only the count.
class CountingWriter : public juce::AudioFormatWriter
{
public:
    CountingWriter() : juce::AudioFormatWriter (nullptr, "count", kRate, 2, 32) { usesFloatingPointData = true; }
    bool write (const int**, int) override { return true; }
};

float largest (const std::vector<float>& v, size_t from = 0)
{
    float peak = 0;
    for (size_t i = from; i < v.size(); ++i)
        peak = std::max (peak, std::abs (v[i]));
    return peak;
}

} // namespace

TEST (MixerRest, AStripRestsAfterASecondOfSilenceAndComesBackAsIfFresh)
{
    RestRig rested;
    rested.feed (burst, 0.5);
    rested.feed (nothing, 0.9);
    EXPECT_FALSE (rested.mixer.strips[0].resting);
    rested.feed (nothing, 0.2);
    EXPECT_TRUE (rested.mixer.strips[0].resting);
    EXPECT_FALSE (rested.mixer.strips[1].resting); // no chunk has reached it yet

    // What follows sounds as it would from a strip that never played: no
    // click from a stale state, nothing of the start lost.
    RestRig fresh;
    fresh.feed (nothing, 0.1); // its ramps reach the controls
    fresh.clock = rested.clock;
    const auto back = rested.feed (burst, 0.1);
    const auto clean = fresh.feed (burst, 0.1);
    EXPECT_FALSE (rested.mixer.strips[0].resting);
    ASSERT_EQ (back.size(), clean.size());
    float worst = 0;
    for (size_t i = 0; i < back.size(); ++i)
        worst = std::max (worst, std::abs (back[i] - clean[i]));
    EXPECT_LT (worst, 1e-6f);
    EXPECT_GT (largest (back), 0.3f);
}

TEST (MixerRest, AnEffectInPlayKeepsItsTailSounding)
{
    RestRig rig;
    rig.params.fxType = 1; // the echo
    rig.params.channels[0].fx = 0.9f;
    rig.feed (burst, 0.3);
    rig.feed (nothing, 1.2);
    const auto tail = rig.feed (nothing, 0.3);
    EXPECT_FALSE (rig.mixer.strips[0].resting);
    EXPECT_GT (largest (tail), 1e-4f);

    // the knob down lets the strip rest once its input has been still
    rig.params.channels[0].fx = 0.0f;
    rig.feed (nothing, 0.1);
    EXPECT_TRUE (rig.mixer.strips[0].resting);
}

TEST (MixerRest, TheSilentMasterLetsMetersFallKeepsRecordingAndAllocatesNothing)
{
    Engine engine;
    auto track = std::make_shared<Track>();
    track->sampleRate = 48000;
    track->audio.setSize (2, 48000);
    track->audio.clear();
    for (int i = 0; i < 24000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            track->audio.setSample (ch, i, 3.0f * burst (i)); // hot: the limiter works
    engine.load (0, track, {});
    engine.send (Command::make (Cmd::play, 0));
    juce::AudioBuffer<float> out (4, kBlock);
    long rendered = 0;
    const auto render = [&] (double seconds) {
        for (int k = 0; k < (int) (seconds * kRate / kBlock); ++k, rendered += kBlock)
            engine.process (out.getArrayOfWritePointers(), 4, kBlock);
    };
    render (0.3);
    ASSERT_GT (engine.params.gainReduction.load(), 1.0f);
    ASSERT_GT (engine.params.masterPeak[0].load(), 0.5f);

    ASSERT_TRUE (engine.startRecording (std::make_unique<CountingWriter>(), juce::File()));
    const auto recordedBefore = engine.recordedSamples.load();
    rendered = 0;

    auto trap = std::make_unique<test::AllocationTrap>();
    render (0.7); // into the silence at the track's end
    render (1.2);
    const bool stripsRest = engine.mixer.stripsResting();
    const bool busRestsEarly = engine.mixer.masterResting; // the bus settles a second after the strips
    render (1.2);
    trap->disarm();
    EXPECT_EQ (trap->allocations() + trap->frees(), 0u);
    EXPECT_TRUE (stripsRest);
    EXPECT_FALSE (busRestsEarly);
    EXPECT_TRUE (engine.mixer.masterResting);
    EXPECT_EQ (engine.params.peak[0].load(), 0.0f);
    EXPECT_EQ (engine.params.masterPeak[0].load(), 0.0f);
    EXPECT_EQ (engine.params.gainReduction.load(), 0.0f);
    EXPECT_GT (engine.mixer.limiterGain, 0.999999);
    EXPECT_EQ (out.getMagnitude (0, 0, kBlock), 0.0f);
    EXPECT_EQ (engine.recordedSamples.load() - recordedBefore, rendered);

    engine.send (Command::make (Cmd::toStart, 0));
    engine.send (Command::make (Cmd::play, 0));
    trap.reset();
    trap = std::make_unique<test::AllocationTrap>();
    render (0.05);
    trap->disarm();
    EXPECT_FALSE (engine.mixer.masterResting);
    EXPECT_GT (out.getMagnitude (0, 0, kBlock), 0.5f);
    EXPECT_EQ (trap->allocations(), 0u);
    EXPECT_EQ (trap->frees(), 0u);
    engine.stopRecording();
}

TEST (MixerRest, LoadedStoppedDecksSendSilenceAndLetTheMixerRest)
{
    Engine engine;
    auto track = std::make_shared<Track>();
    track->sampleRate = 48000;
    track->audio.setSize (2, 48000);
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            track->audio.setSample (ch, i, 0.4f); // whatever stands under the playhead
    for (int d = 0; d < 4; ++d)
        engine.load (d, track, {});
    engine.params.channels[1].cue = true;
    juce::AudioBuffer<float> out (4, kBlock);
    float loudest = 0;
    for (int k = 0; k < (int) (1.2 * kRate / kBlock); ++k)
    {
        engine.process (out.getArrayOfWritePointers(), 4, kBlock);
        if (k > 10)
            for (int ch = 0; ch < 4; ++ch)
                loudest = std::max (loudest, out.getMagnitude (ch, 0, kBlock));
    }
    // no DC on master or headphones (the classic bus has no low cut), only
    // the filters' last decay, and exact zeros once the strips rest
    EXPECT_LT (loudest, 1e-6f);
    EXPECT_TRUE (engine.mixer.stripsResting());
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (out.getMagnitude (ch, 0, kBlock), 0.0f);
}

} // namespace corandel
