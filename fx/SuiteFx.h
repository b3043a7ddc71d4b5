#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace tarn
{

// The one interface through which a channel-effect slot runs a large effect
// engine (KIVO, TOLVERIA, SKELM). The slot hands it blocks of 32 samples with
// the mixer's three controls and the channel's tempo.
class SuiteFx
{
public:
    virtual ~SuiteFx() = default;
    virtual void prepare (double sampleRate, int blockSize) = 0;
    virtual void reset() = 0;
    virtual void process (juce::AudioBuffer<float>& buffer, float controlA, float controlB,
                          float controlC, double bpm) = 0;
};

// A new, unprepared engine adapter: 0 KIVO, 1 TOLVERIA, 2 SKELM; none for any
// other index. Runs on the message thread (it builds the parameter tables).
std::unique_ptr<SuiteFx> makeSuiteFx (int index);

} // namespace tarn
