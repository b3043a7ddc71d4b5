/*
 * Runs the engine from loaded tone tracks to the output channels and checks routing, cue, on-air
 * state, meters, the output ceiling and that rendering does not allocate. In the playback tests
 * playOn loads a tone and queues its start, and callbacks then render it into an Outputs buffer,
 * often through settle, which waits for the ramps to end. The results are read from that buffer
 * and from the values the engine publishes in its parameters. The routing test skips playback: it
 * fills the master and headphone buses by hand and calls routeOutputs itself.
 */
#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corandel
{
namespace
{

std::shared_ptr<const Track> toneTrack (double hz, float amplitude, double bpm = 124)
{
    auto track = std::make_shared<Track>();
    track->sampleRate = 48000;
    // Six seconds outlast the tests: the longest renders 40 callbacks of 2048 samples, about 1.7
    // s, so no deck runs off the end of its tone.
    track->audio.setSize (2, 48000 * 6);
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
    {
        const float v = amplitude * (float) std::sin (6.283185307179586 * hz * i / 48000.0);
        track->audio.setSample (0, i, v);
        track->audio.setSample (1, i, v);
    }
    track->analysis.bpm = bpm;
    return track;
}

struct Outputs
{
    // A new AudioBuffer is not zeroed, and the tests read samples and channels that may never be
    // written, so it is cleared here.
    explicit Outputs (int samples, int channels = 4) : buffer (channels, samples) { buffer.clear(); }
    float* const* channels() { return buffer.getArrayOfWritePointers(); }
    float largest (int ch) const { return buffer.getMagnitude (ch, 0, buffer.getNumSamples()); }
    juce::AudioBuffer<float> buffer;
};

void playOn (Engine& engine, int deck, double hz = 440, float amplitude = 0.3f)
{
    // The track goes in before the start is queued, so that the play command finds something to
    // play.
    engine.load (deck, toneTrack (hz, amplitude), {});
    engine.send (Command::make (Cmd::play, deck));
}

// Several callbacks so that every ramp has settled.
void settle (Engine& engine, Outputs& out, int callbacks = 8)
{
    // Eight callbacks of 1024 samples are about 170 ms, well past the 20 ms ramps of the strip's
    // controls.
    for (int k = 0; k < callbacks; ++k)
        engine.process (out.channels(), out.buffer.getNumChannels(), out.buffer.getNumSamples());
}

} // namespace

TEST (MixerEngine, OutputLayoutsAndSplit)
{
    // With SPLIT on two or three outputs each bus folds to the mean of its sides: (0.1 + 0.3) / 2
    // = 0.2 for the master and (0.5 + 0.7) / 2 = 0.6 for the headphones. From four outputs on each
    // bus has its own pair, and an output beyond those gets 0.
    struct Case { int outputs; bool split; float expected[5]; int layout; };
    // master L 0.1, R 0.3; headphones L 0.5, R 0.7
    const Case cases[] = {
        { 2, false, { 0.1f, 0.3f }, 2 },
        { 2, true, { 0.2f, 0.6f }, 2 },                  // mono master, mono headphones
        { 3, false, { 0.1f, 0.3f, 0.5f }, 2 },           // output 3 carries the left headphones
        { 3, true, { 0.2f, 0.6f, 0.0f }, 2 },
        { 4, true, { 0.1f, 0.3f, 0.5f, 0.7f }, 4 },      // four outputs ignore SPLIT
        { 5, false, { 0.1f, 0.3f, 0.5f, 0.7f, 0.0f }, 4 },
    };
    for (const auto& c : cases)
    {
        Engine engine;
        engine.params.split = c.split;
        std::fill (engine.masterL.begin(), engine.masterL.end(), 0.1f);
        std::fill (engine.masterR.begin(), engine.masterR.end(), 0.3f);
        std::fill (engine.phonesL.begin(), engine.phonesL.end(), 0.5f);
        std::fill (engine.phonesR.begin(), engine.phonesR.end(), 0.7f);
        Outputs out (600, c.outputs);
        for (int ch = 0; ch < c.outputs; ++ch)
            out.buffer.setSample (ch, 99, 9.0f);
        // Offset 100 and length 256 cover samples 100 to 355. The 9 at sample 99 and the cleared
        // sample 356 stand guard on either side.
        engine.routeOutputs (out.channels(), c.outputs, 100, 256);
        for (int ch = 0; ch < c.outputs; ++ch)
        {
            EXPECT_FLOAT_EQ (out.buffer.getSample (ch, 100), c.expected[ch]) << c.outputs << " outputs, ch " << ch;
            EXPECT_FLOAT_EQ (out.buffer.getSample (ch, 355), c.expected[ch]) << c.outputs << " outputs, ch " << ch;
            EXPECT_EQ (out.buffer.getSample (ch, 99), 9.0f) << "writes only from the offset";
            EXPECT_EQ (out.buffer.getSample (ch, 356), 0.0f);
        }
        EXPECT_EQ (engine.outputLayout.load(), c.layout);
    }

    // a missing output channel is skipped
    Engine engine;
    juce::AudioBuffer<float> two (2, 64);
    // The layout follows from the number of outputs, not from how many of the pointers are set, so
    // two null channels still give layout 4.
    float* pointers[4] = { two.getWritePointer (0), nullptr, two.getWritePointer (1), nullptr };
    engine.routeOutputs (pointers, 4, 0, 64);
    EXPECT_EQ (engine.outputLayout.load(), 4);
}

TEST (MixerEngine, CueReachesTheHeadphonesNotTheMaster)
{
    Engine engine;
    playOn (engine, 0);
    engine.params.channels[0].cue = true;
    engine.params.channels[0].fader = 0; // the cue hears it with the fader down
    // At 0 the headphones carry the cue alone, at 1 the master alone.
    engine.params.phonesMix = 0;
    Outputs four (1024);
    settle (engine, four);
    EXPECT_EQ (four.largest (0), 0.0f);
    EXPECT_NEAR (four.largest (2), 0.3f * 0.98f, 0.01f); // phones 0.7 x 1.4

    // two outputs with SPLIT: master left (silent), headphones right
    engine.params.split = true;
    Outputs two (1024, 2);
    settle (engine, two);
    EXPECT_EQ (two.largest (0), 0.0f);
    EXPECT_NEAR (two.largest (1), 0.3f * 0.98f, 0.01f);

    // all the way to master in the headphone mix: now the cue is gone
    engine.params.phonesMix = 1;
    // The channel fader is still down, so the master is silent, and silence in the headphones
    // shows that the cue has left the mix.
    settle (engine, two);
    EXPECT_EQ (two.largest (1), 0.0f);
}

TEST (MixerEngine, OnAirFollowsSwitchFaderAndCrossfader)
{
    // Side -1 is A, 0 is THRU and 1 is B, and the crossfader runs from 0 at A to 1 at B. The fader
    // at 0.03 is a threshold case: it still lets through 0.03 x 0.03 = 0.0009 of the level but
    // counts as down.
    struct Case { int side; float xfader; float fader; bool on; int type; bool onAir; };
    const Case cases[] = {
        { -1, 0.0f, 1.0f, true, 0, true },  { 1, 0.0f, 1.0f, true, 0, false }, // B with the crossfader at A
        { 0, 0.0f, 1.0f, true, 0, true },   { 0, 1.0f, 0.03f, true, 0, false }, // THRU; fader at 0.03
        { -1, 1.0f, 1.0f, true, 1, true },                                     // ROTARY ignores the crossfader
        { -1, 0.5f, 1.0f, false, 0, false },
    };
    for (const auto& c : cases)
    {
        Engine engine;
        auto& ch = engine.params.channels[1];
        ch.side = c.side;
        ch.fader = c.fader;
        ch.on = c.on;
        engine.params.xfader = c.xfader;
        engine.params.mixerType = c.type;
        playOn (engine, 1);
        Outputs out (1024);
        settle (engine, out);
        EXPECT_EQ (engine.decks[1].onAir, c.onAir) << c.side << " " << c.xfader << " " << c.fader;
        if (c.onAir && c.fader > 0.5f)
            EXPECT_GT (out.largest (0), 0.2f);
        if (! c.on)
            EXPECT_EQ (engine.params.peak[1].load(), 0.0f) << "an off channel reads 0";
    }
}

TEST (MixerEngine, PublishesPeaksAndTempo)
{
    Engine engine;
    playOn (engine, 2, 440, 0.3f);
    engine.params.channels[2].fader = 0.5f;
    Outputs out (1024);
    settle (engine, out);
    // The fader law squares the position, so 0.5 gives a gain of 0.25 and the 0.3 tone peaks at
    // 0.075. The master meter shows the same figure.
    EXPECT_NEAR (engine.params.peak[2].load(), 0.3f * 0.25f, 0.005f);
    EXPECT_EQ (engine.params.peak[0].load(), 0.0f);
    EXPECT_NEAR (engine.params.masterPeak[0].load(), 0.075f, 0.005f);
    EXPECT_FLOAT_EQ (engine.params.channels[2].bpm.load(), 124.0f);
    EXPECT_FLOAT_EQ (engine.params.channels[0].bpm.load(), 120.0f); // no track, no tempo
}

TEST (MixerEngine, HotDecksStayUnderTheCeiling)
{
    Engine engine;
    for (int d = 0; d < 4; ++d)
    {
        // The frequencies differ (100, 137, 174 and 211 Hz), so the peaks drift in and out of
        // line. Even before the low boost four tones of 0.9 can add up to 3.6.
        playOn (engine, d, 100 + 37 * d, 0.9f);
        engine.params.channels[d].side = 0;
        engine.params.channels[d].low = 1.0f;
    }
    engine.params.master = 1.0f;
    Outputs out (2048);
    const auto run = [&] {
        float deepest = 0;
        for (int k = 0; k < 20; ++k)
        {
            engine.process (out.channels(), 4, 2048);
            // Checked after each callback, the first included, so the ceiling has to hold while
            // the limiter is still taking hold and not just once it has settled.
            EXPECT_LE (out.largest (0), Mixer::kCeiling);
            EXPECT_LE (out.largest (1), Mixer::kCeiling);
            deepest = std::max (deepest, engine.params.gainReduction.load());
        }
        return deepest;
    };
    EXPECT_GT (run(), 6.0f);
    // The loud mix ends right at the ceiling, so the limiter takes off no more than the excess.
    EXPECT_NEAR (out.largest (0), Mixer::kCeiling, 1e-6);

    // TUBO's drive saturates on its own; the ceiling holds all the same
    engine.params.mixerType = (int) MixerType::tubo;
    engine.params.drive = 1.0f;
    run();
    EXPECT_GT (engine.params.driveGlow.load(), 0.35f);
}

TEST (MixerEngine, RendersEveryModelWithoutAllocating)
{
    Engine engine;
    for (int d = 0; d < 4; ++d)
        playOn (engine, d, 200 + 50 * d, 0.5f);
    engine.params.fxOn = true;
    for (int c = 0; c < 4; ++c)
        engine.params.channels[c].fx = 0.8f;
    engine.params.channels[1].cue = true;
    engine.params.channels[2].filter = -0.4f;
    engine.params.channels[3].filter = 0.6f;
    engine.params.channels[0].hi = 0;
    Outputs out (2000);
    // This callback takes in the queued plays before the trap is set, so what is counted below is
    // the rendering itself and the switching between models.
    engine.process (out.channels(), 4, 2000);

    test::AllocationTrap trap;
    for (int type : { 0, 1, 2, 0, 2 })
    {
        engine.params.mixerType = type;
        engine.params.fxType = (type + 2) % 4; // every mixer effect, ORNELL first
        engine.params.xfader = type * 0.4f;
        // SPLIT has no effect on four outputs, so the pass that turns it on renders to two.
        engine.params.split = type == 1;
        for (int i = 0; i < 5; ++i)
            engine.process (out.channels(), type == 1 ? 2 : 4, 2000);
    }
    // Disarmed before the checks, because the test framework may allocate on its own.
    trap.disarm();
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
}

} // namespace corandel
