#include "fx/MixFxKnob.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>

// The whole effect step of four channels, every pick in turn with the knob
// moving, runs without a single allocation or free on the rendering thread.
TEST (FxRender, NoAllocationWithTheTrapArmed)
{
    struct Strip
    {
        tarn::InsertFx fx1, fx2;
        corandel::MixFxLevel level;
        int lastFx = -1;
    };
    Strip strips[4];
    for (auto& s : strips)
    {
        s.fx1.prepare (48000);
        s.fx2.prepare (48000);
        for (int type : { 25, 26, 27 })
            s.fx1.ensureTimeEffects (type);
        s.level.prepare (48000);
    }

    float checksum = 0;
    {
        corandel::test::AllocationTrap trap;
        int sample = 0;
        for (int block = 0; block < 80; ++block)
        {
            const int pick = (block / 10) % 4; // each pick twice, so every change resets
            const float knob = 0.2f + 0.8f * (float) ((block % 10) / 9.0);
            for (int c = 0; c < 4; ++c)
            {
                auto& s = strips[c];
                const auto begin = corandel::mixFxBegin (s.level, s.lastFx, &s.fx1, &s.fx2, knob, true, true,
                                                         pick, 120.0f + 10.0f * (float) c, 48000);
                for (int i = 0; i < 512; ++i)
                {
                    float l = 0.5f * std::sin (0.01f * (float) (sample + i)), r = -l;
                    const float m = s.level.next();
                    if (m > 0)
                        corandel::mixFxProcess (&s.fx1, &s.fx2, begin.pick, m, begin.samplesPerBeat, l, r);
                    checksum += l + r;
                }
            }
            sample += 512;
        }
        EXPECT_EQ (trap.allocations(), 0u);
        EXPECT_EQ (trap.frees(), 0u);
    }
    EXPECT_TRUE (std::isfinite (checksum));
}
