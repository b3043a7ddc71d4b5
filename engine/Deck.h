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

    DeckStatus status; // what other threads read; written by publish()

    // The track. Positions are track samples (-1 for none), times of the grid
    // in seconds, rates and speeds relative (1 = as recorded).
    std::shared_ptr<const Track> track;
    double outputRate = 48000; // device sample rate, Hz
    double trackRate = 44100;  // the track's sample rate, Hz
    double length = 0;         // track length, samples
    double gridBpm = 0;        // the grid's tempo at rate 1, bpm; 1 or below: no grid
    double firstBeat = 0;      // the grid's first beat, seconds into the track

    // Transport.
    double position = 0;       // the playhead, track samples
    bool playing = false;
    bool playQueued = false;   // PLAY pressed while loading: starts when the track lands
    double envelope = 0;       // start/stop fade 0..1, multiplies the speed
    double increment = 0;      // speed at the end of the last block, track samples per output sample
    double fadeFrom = 0;       // after a jump: where the old sound is read on, track samples
    std::int32_t fadeLeft = 0; // output samples left of the jump's crossfade (kJumpFade long)
    float peak = 0;            // the last block's largest output sample
    // A playhead standing still reads one sample over and over: a constant,
    // not sound. It is faded out over kStillFade samples and back in as the
    // deck moves, so a stopped deck sends exact silence, not a DC offset.
    float stillGain = 1;       // audio thread
    bool standing = false;     // this block's playhead does not move

    // Tempo: rate = 1 + fader x tempoRange unless SYNC sets it.
    double fader = 0;          // the tempo fader -1..1 (not the channel's level fader)
    double tempoRange = 0.08;  // the fader's reach, a fraction of 1 (0.08 = +-8 %)
    double rate = 1;           // the tempo rate, 0.25..4
    double nudge = 0;          // added to the speed while a nudge is held, -0.2..0.2
    double bend = 0;           // jog pitch bend added to the speed, decays, -0.3..0.3
    double bendUnits = 0;      // jog ticks for bending since the last block

    // SYNC.
    bool sync = false;
    bool tempoOnly = false;    // SYNC follows the master's tempo, not its beat phase
    bool onAir = true;         // the channel is heard in the master (set before each chunk)
    bool alignPending = false; // a start waits to jump onto the master's beat phase
    double multiple = 1;       // tempo multiple against the master (0.5, 1, 2 ...)
    double rampLeft = 0;       // output samples left of the tempo ramp after SYNC went on
    double rampFrom = 1;       // the rate the ramp started from
    bool catchUp = false;      // a faster phase correction after SYNC went on
    double phaseOffset = 0;    // beat phase kept against the master after the hand let go, beats
    bool wasHandled = false;   // the last block was nudged, bent or scratched

    // Cue and hot cues, track samples.
    double cue = 0;
    bool cueHeld = false;
    bool cuePreview = false;   // CUE held on a stopped deck: plays until let go
    double hot[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    std::int32_t hotPreviewIndex = -1; // the hot cue held for a preview, -1 none
    bool hotPreview = false;

    // Loops and rolls, track samples.
    bool loopActive = false;
    double loopIn = -1;
    double loopOut = -1;
    bool rolling = false;
    double rollReturn = 0;     // where the playhead would be without the roll

    // Jog wheel.
    bool touched = false;      // the platter is touched
    bool vinyl = true;         // a touched platter scratches (else it bends)
    bool quantize = true;      // jumps, cues and loops snap to the grid
    double scratchUnits = 0;   // jog ticks for scratching since the last block
    double jogSpeed = 0;       // the scratch speed of the last block, track samples per output sample
    double jogUnitsPerTurn = 720; // jog ticks in one turn of the platter

    // Key lock.
    bool keyLock = false;
    KeyStretcher stretcher;    // the key-lock time stretcher
    double keyReadPos = 0;     // where the stretcher's input has been read up to, track samples
    bool keyReseek = true;     // the stretcher must be primed afresh before its next use
    float keyMix = 0;          // share of the stretched sound 0..1, faded in and out
    bool keyLoopActive = false; // the loop the stretcher's read-ahead followed
    double keyLoopIn = -1;
    double keyLoopOut = -1;
    std::vector<float> keyOutL, keyOutR; // the stretched block, kLongestPart frames
    std::int64_t keyPrimes = 0; // how often the stretcher was primed afresh

    static constexpr int kJumpFade = 288;
    static constexpr int kStillFade = 288;
    // The longest run renderPart takes; longer blocks are rendered in parts.
    // It sizes the key-lock output buffers.
    static constexpr int kLongestPart = 2048;
    // The tempo ramp after SYNC goes on while the deck is heard.
    static constexpr double kSyncRampSeconds = 0.33;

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
    // renderPart's two halves: the block's speed (rate, bend, envelope,
    // scratch), then the samples read along it.
    double blockSpeed (int n, const Lead& lead, double ratio);
    void renderSamples (float* left, float* right, int n, double u, double v, double ratio, const KeyBlock& key);
    double syncStep (int n, bool handled, const Lead& lead);
    KeyBlock keyLockStep (int n, double previousSpeed, double speed, double ratio);
    void keyLockBlockEnd (const KeyBlock& block);
};

} // namespace corandel
