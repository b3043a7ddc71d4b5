/*
 * Sends a generated chirp through one mixer strip and compares rigs whose effect settings differ,
 * sample by sample. Each EffectRig has its own parameters, mixer and clock, so rigs that have
 * rendered the same number of samples get identical input. The last test looks at the state inside
 * the strip's two effect slots instead, to see when a pick resets them.
 */
#include "engine/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corandel
{
namespace
{

constexpr double kRate = 48000;
constexpr int kBlock = 512;

struct EffectRig
{
    EffectRig()
    {
        mixer.prepare (kRate, kBlock);
        l.resize (kBlock);
        r.resize (kBlock);
    }

    // One chunk of a decaying chirp through channel 0, left in l/r.
    void chunk (int n = kBlock)
    {
        // n may be at most kBlock, the size of l and r. With 0 the loop is skipped, but
        // processStrip is still called.
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (clock + i) / kRate;
            l[(size_t) i] = 0.4f * (float) std::sin (6.283185307179586 * (200 + 300 * t) * t);
            r[(size_t) i] = 0.3f * (float) std::sin (6.283185307179586 * 330 * t);
        }
        clock += n;
        // The cue buses belong to the mixer. Clearing them first means that they hold just this
        // chunk's tap after the call.
        std::fill (mixer.cueL.begin(), mixer.cueL.end(), 0.0f);
        std::fill (mixer.cueR.begin(), mixer.cueR.end(), 0.0f);
        mixer.processStrip (0, l.data(), r.data(), n);
    }

    // Declared before the mixer, which is given its address, so the parameters are also destroyed
    // after it.
    MixerParams params;
    Mixer mixer { &params };
    std::vector<float> l, r;
    long clock = 0;
};

} // namespace

TEST (MixerEffect, EachPickChangesTheSoundAndTheCueHearsIt)
{
    for (int pick = 0; pick < 4; ++pick)
    {
        EffectRig dry, wet;
        for (auto* rig : { &dry, &wet })
        {
            rig->params.fxType = pick;
            rig->params.channels[0].cue = true;
        }
        wet.params.channels[0].fx = 0.8f;
        double difference = 0;
        // Forty chunks are 20480 samples, about 0.43 s. The largest difference over that time
        // counts, so an effect that sets in late still passes.
        for (int k = 0; k < 40; ++k)
        {
            dry.chunk();
            wet.chunk();
            for (int i = 0; i < kBlock; ++i)
            {
                difference = std::max (difference, (double) std::abs (wet.l[(size_t) i] - dry.l[(size_t) i]));
                // fader at 1: the cue tap (post effect, pre level) equals the output
                ASSERT_EQ (wet.mixer.cueL[(size_t) i], wet.l[(size_t) i]);
            }
        }
        EXPECT_GT (difference, 0.01) << "pick " << pick;
    }
}

TEST (MixerEffect, TinyLevelsAndSwitchesLeaveTheSignalDry)
{
    // 0.009 counts as 0; fxOn and fxEnabled off silence the effect too.
    EffectRig reference, tiny, off, disabled;
    tiny.params.channels[0].fx = 0.009f;
    off.params.channels[0].fx = 0.8f;
    off.params.fxOn = false;
    disabled.params.channels[0].fx = 0.8f;
    disabled.params.channels[0].fxEnabled = false;
    for (int k = 0; k < 10; ++k)
    {
        reference.chunk();
        // The comparison is exact: an effect at level 0 must leave the samples untouched, not just
        // add something too quiet to hear.
        for (auto* rig : { &tiny, &off, &disabled })
        {
            rig->chunk();
            for (int i = 0; i < kBlock; ++i)
                ASSERT_EQ (rig->l[(size_t) i], reference.l[(size_t) i]);
        }
    }
}

TEST (MixerEffect, NewPickResetsBothSlotsEvenAtLevelZero)
{
    EffectRig rig;
    rig.chunk();
    auto& strip = rig.mixer.strips[0];
    // The first chunk has already taken over the initial pick, so these marks stay until the pick
    // changes.
    strip.fx1->holdLeft = 5;
    strip.fx2->stutterPos = 7;
    rig.chunk(); // the same pick: nothing is reset
    EXPECT_EQ (strip.fx1->holdLeft, 5);
    EXPECT_EQ (strip.fx2->stutterPos, 7);

    rig.params.fxType = 2;
    rig.chunk (0); // an empty chunk still takes the new pick over
    EXPECT_EQ (strip.lastFx, 2);
    EXPECT_EQ (strip.fx1->holdLeft, 0);
    EXPECT_EQ (strip.fx2->stutterPos, 0);
}

} // namespace corandel
