#pragma once

#include "fx/SuiteFx.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace tarn
{

// The effect numbers a slot is called with. Fixed: they are the values of the
// `type` argument of InsertFx::process.
enum InsertFxType : int
{
    kCrusher = 3,        // bit crusher with sample-and-hold
    kStutter = 8,        // beat stutter: records one slice and repeats it
    kSuiteKivo = 25,     // suite place 0: the KIVO reverb
    kSuiteTolveria = 26, // suite place 1: the TOLVERIA echo
    kSuiteQuisparo = 27  // suite place 2: the SKELM filter
};

// One channel-effect slot. It processes one stereo sample per call, in place,
// with the effect named on that call. The crusher and the stutter are built
// in; the three suite engines run on a 32-sample block, which delays their
// output (dry and wet alike) by 32 samples.
//
// prepare and ensureTimeEffects run on the message thread while the audio
// thread is not using the slot; process and reset run on the audio thread and
// never allocate or lock.
class InsertFx
{
public:
    static constexpr int kBlock = 32;
    static constexpr int kSuitePlaces = 4;

    InsertFx() = default;
    ~InsertFx() = default;
    InsertFx (const InsertFx&) = delete;
    InsertFx& operator= (const InsertFx&) = delete;

    // Sizes the slot for a rate (44100 when not above 0), re-prepares every
    // engine it holds, then resets. Allocates.
    void prepare (double sampleRate);

    // Makes and prepares the suite engine a type needs when it is missing,
    // then publishes it to the audio thread. Other types need nothing.
    void ensureTimeEffects (int type);

    // Clears the built-in effects and the suite block; the suite engines keep
    // their state, so a tail comes back when that effect is picked again.
    void reset();

    // One stereo sample in place. Controls and amount are clamped to 0..1; an
    // amount of 0 or less leaves the sample and every state untouched.
    void process (float& left, float& right, int type, float controlA, float controlB,
                  float amount, double samplesPerBeat, float controlC);

    double sampleRate = 44100;

    // crusher
    float held[2] {};
    float envelope[2] {};
    float release = 0;
    int holdLeft = 0;

    // stutter
    std::vector<float> loopL, loopR;
    int stutterPos = 0;
    int sliceLength = 0;
    int cycleLength = 0;

    // suite engines by place; only the audio thread's view is read there
    std::array<std::unique_ptr<SuiteFx>, kSuitePlaces> suites;
    std::array<std::atomic<SuiteFx*>, kSuitePlaces> suiteViews {};
    juce::AudioBuffer<float> block;
    float wet[2][kBlock] {};
    float dry[2][kBlock] {};
    int blockPos = 0;

private:
    void crush (float& wetL, float& wetR, float left, float right, float controlA, float controlB);
    void stutter (float& wetL, float& wetR, float left, float right, float controlA, float controlB,
                  double samplesPerBeat);
    void runSuite (SuiteFx& engine, float& left, float& right, float controlA, float controlB,
                   float amount, double samplesPerBeat, float controlC);

    bool prepared = false;
};

} // namespace tarn
