#pragma once

#include "fx/InsertFx.h"

#include <memory>

namespace corandel::test
{

// A suite engine that records how the slot drives it and writes a chosen
// function of its input, so the slot's block handling can be measured.
class ProbeSuite final : public tarn::SuiteFx
{
public:
    void prepare (double rate, int size) override
    {
        ++prepares;
        preparedRate = rate;
        blockSize = size;
    }
    void reset() override { ++resets; }
    void process (juce::AudioBuffer<float>& buffer, float a, float b, float c, double tempo) override
    {
        ++blocks;
        lastA = a;
        lastB = b;
        lastC = c;
        lastBpm = tempo;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, gain * buffer.getSample (ch, i));
    }

    float gain = -1.0f; // wet = gain x input
    int prepares = 0, resets = 0, blocks = 0, blockSize = 0;
    double preparedRate = 0, lastBpm = 0;
    float lastA = -1, lastB = -1, lastC = -1;
};

// Puts a probe into a slot's suite place, as ensureTimeEffects would.
inline ProbeSuite* installProbe (tarn::InsertFx& slot, int place)
{
    auto probe = std::make_unique<ProbeSuite>();
    auto* raw = probe.get();
    slot.suiteViews[(size_t) place].store (raw);
    slot.suites[(size_t) place] = std::move (probe);
    return raw;
}

} // namespace corandel::test
