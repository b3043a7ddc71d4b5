#pragma once

#include "engine/MixerParams.h"
#include "engine/Stillness.h"
#include "fx/InsertFx.h"
#include "fx/MixFxKnob.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace corandel
{

// A per-sample linear ramp of a gain derived from a control.
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The four channel strips and the master-bus state. Prepared off the audio
// thread; everything the audio thread calls runs in place and allocates nothing.
class Mixer
{
public:
    explicit Mixer (MixerParams* params);

    // One channel: trim, three-band EQ with kills, filter, effect, cue tap, level.
    struct Strip
    {
        void prepare (double sampleRate, int blockSize);

        juce::dsp::LinkwitzRileyFilter<float> lowSplit, highSplit, midBand, highBand, lowPhase;
        juce::dsp::StateVariableTPTFilter<float> lowPass, highPass;
        Ramp hiGain, midGain, lowGain, trimGain, faderGain, filterPos;
        MixFxLevel fxLevel;
        std::unique_ptr<tarn::InsertFx> fx1; // every mixer effect
        std::unique_ptr<tarn::InsertFx> fx2; // ORNELL's stutter
        int lastFx = -1;
        Stillness stillness; // of the strip's input
        bool resting = false; // filters at exact zero, the chunk skipped

        // Zero input past the settle time with the effect out: the filters
        // are reset once and the chunk is skipped, its ramps moved on.
        bool rest (int n);
        void resetFilters();
    };

    // Crossfader gains of side A and side B for the current controls.
    struct SideGains
    {
        float a = 1, b = 1;
        float forSide (int side) const { return side < 0 ? a : (side > 0 ? b : 1.0f); }
    };
    static SideGains crossfader (const MixerParams& params);

    // Runs one channel's chunk in place; adds its cue tap into cueL/cueR.
    void processStrip (int channel, float* left, float* right, int n);
    // The four strips and the master bus, for this rate and longest chunk.
    void prepare (double sampleRate, int blockSize);
    void prepareMaster (double sampleRate, int blockSize);

    // Master bus, audio thread. sumChannels writes the master from the four
    // strip outputs; colour and limitAndPhones run on it in place and build
    // the headphone bus from it and the cue sums.
    void sumChannels (const float* const* left, const float* const* right, float* masterLeft, float* masterRight, int n);
    void colour (float* masterLeft, float* masterRight, int n);
    void limitAndPhones (float* masterLeft, float* masterRight, float* phonesLeft, float* phonesRight, int n);

    // The master bus's silent chunk: once every strip has rested for the
    // settle time, the bus's filters are reset to exact zero and the chunk
    // writes zeros, moves the ramps and the limiter's release on and lets the
    // readings fall. Returns false, doing nothing, while anything sounds.
    bool restMaster (float* masterLeft, float* masterRight, float* phonesLeft, float* phonesRight, int n);
    bool stripsResting() const;

    MixerParams* params;
    Strip strips[4];
    Ramp sideGain[4], masterGain, phonesGain, phonesBlend, driveLevel;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::dsp::IIR::Filter<float> lowShelf[2], highShelf[2], lowCut[2];
    float glowHold = 0;
    int lastType = -1;
    double sampleRate = 48000;
    double limiterGain = 1; // double: a float envelope stalls short of 1 on release
    std::vector<float> cueL, cueR;

    static constexpr float kCeiling = 0.944f;
    static constexpr int kFilterRun = 32;

    // A new target restarts the ramp only when it really differs (relative
    // float precision), so a control that stays put never restarts a ramp.
    static void retarget (Ramp& ramp, float target);
    static float masterLaw (float master);

    Stillness masterStillness; // of the four strips' outputs
    bool masterResting = false;

private:
    void aimMasterRamps();
    void followType (int type);
    void resetColourFilters();
    void restColour (int n);
    bool setUpColour (int n, bool& tubo, float& drive);
    void storeGlow (float maxDelta, bool tubo, float drive);
    void storeLimiterReadings (double smallest, float peakL, float peakR, int n);
    void runStrip (Strip& strip, float* left, float* right, int n, bool cueOn, double samplesPerBeat, int pick);
};

} // namespace corandel
