#pragma once

#include "engine/MixerParams.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace corandel
{

// The four channel strips and the master-bus state.
class Mixer
{
public:
    explicit Mixer (MixerParams* params);

    struct Strip
    {
        void prepare (double sampleRate, int blockSize);
    };

    // Runs one channel's chunk in place; adds its cue tap into cueL/cueR.
    void processStrip (int channel, float* left, float* right, int n);
    void prepareMaster (double sampleRate, int blockSize);

    MixerParams* params;
    Strip strips[4];
    double sampleRate = 48000;
    std::vector<float> cueL, cueR;
};

} // namespace corandel
