#pragma once

#include "engine/Command.h"
#include "engine/DeckStatus.h"
#include "engine/KeyStretcher.h"
#include "engine/Lead.h"
#include "intake/Track.h"

#include <memory>
#include <vector>

namespace corandel
{

// One of the engine's four players. Only the audio thread drives it; every
// other thread sees it through `status`. Positions and lengths are doubles in
// samples of the track; the grid's first beat is in seconds.
class Deck
{
public:
    Deck();

    void prepare (double sampleRate);
    void setTrack (std::shared_ptr<const Track> newTrack, const TrackMemory& memory);
    void publish();
    void handle (const Command& command, const Lead& lead);
    void render (float* left, float* right, int n, const Lead& lead);
    void renderKeyLock (int n, double previousSpeed, double speed);
    void pickMultiple (double masterBpm);

    DeckStatus status;
    std::shared_ptr<const Track> track;
    double outputRate = 48000;
    double trackRate = 44100;
    double position = 0;
    double length = 0;
    double gridBpm = 0;
    double firstBeat = 0;
    bool playing = false;
    bool playQueued = false;
    bool alignPending = false;
    bool tempoOnly = false;
    bool onAir = true;
    double multiple = 1;
    double rampLeft = 0;
    double rampFrom = 1;
    bool catchUp = false;
    double phaseOffset = 0;
    bool wasHandled = false;
    double envelope = 0;
    double fader = 0;
    double tempoRange = 0.08;
    double nudge = 0;
    double bend = 0;
    double rate = 1;
    double increment = 0;
    double cue = 0;
    bool cueHeld = false;
    bool cuePreview = false;
    double hot[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::int32_t hotPreviewIndex = -1;
    bool hotPreview = false;
    bool loopActive = false;
    double loopIn = -1;
    double loopOut = -1;
    bool rolling = false;
    double rollReturn = 0;
    bool touched = false;
    bool vinyl = true;
    bool quantize = true;
    double scratchUnits = 0;
    double jogSpeed = 0;
    double bendUnits = 0;
    double jogUnitsPerTurn = 720;
    bool sync = false;
    double fadeFrom = 0;
    std::int32_t fadeLeft = 0;
    float peak = 0;
    bool keyLock = false;
    KeyStretcher stretcher; // the key-lock time stretcher
    double keyReadPos = 0;
    bool keyReseek = true;
    float keyMix = 0;
    bool keyLoopActive = false;
    double keyLoopIn = -1;
    double keyLoopOut = -1;
    std::vector<float> keyOutL, keyOutR;
    std::int64_t keyPrimes = 0; // how often the stretcher was primed afresh

    static constexpr int kJumpFade = 288;
    // The longest run renderPart takes; longer blocks are rendered in parts.
    // It sizes the key-lock output buffers.
    static constexpr int kLongestPart = 2048;

    // Shared by the command, rendering and sync code.
    double beatSeconds() const;
    double tempo() const; // bpm heard: the grid tempo times the rate, 0 without a grid
    double nearestBeat (double p) const;
    double beatAtOrBefore (double p) const;
    double beatPhase (double p) const;
    static double wrapped (double e);
    void jumpTo (double t);

private:
    // What the key-lock step decided for one block.
    struct KeyBlock
    {
        bool stretched = false; // the stretcher made this block's sound
        bool mixes = false;     // the block mixes the stretched sound in
        float target = 0;       // where keyMix heads
    };

    void prepareKeyLock();
    void renderPart (float* left, float* right, int n, const Lead& lead);
    double syncStep (int n, bool handled, const Lead& lead);
    KeyBlock keyLockStep (int n, double previousSpeed, double speed, double ratio);
    void keyLockBlockEnd (const KeyBlock& block);
};

} // namespace corandel
