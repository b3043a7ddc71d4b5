#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace corandel
{

// The key-lock time stretcher: Rubber Band's real-time R3 engine behind the
// few operations the deck needs. Rubber Band has neither an output seek nor
// exact counts per call, so this class primes it itself and keeps a small
// output FIFO that hands out exactly the number of frames asked for.
//
// The transposition is done here, not by Rubber Band: its resampler builds a
// new filter (allocating) after every reset, which the audio thread cannot
// afford at each jump. So the track samples are first brought to the output
// rate (Catmull-Rom, like the deck's plain playback) and Rubber Band only
// stretches time, at pitch 1. All memory is sized in prepare; seek and
// process never allocate.
class KeyStretcher
{
public:
    // Where the stretcher's input comes from: `count` samples of `channel`
    // starting `offset` samples after the input's start (offset may be
    // negative: the pad before a seek reads from before the playhead).
    struct Input
    {
        virtual void read (int channel, int offset, int count, float* out) const = 0;

    protected:
        ~Input() = default;
    };

    KeyStretcher();
    ~KeyStretcher();
    KeyStretcher (KeyStretcher&&) noexcept;
    KeyStretcher& operator= (KeyStretcher&&) noexcept;

    // The set-up for 2 channels at the output rate. Not for the audio thread.
    void prepare (double sampleRate);
    bool isPrepared() const { return stretcher != nullptr; }

    // Every output frequency is the input frequency times this factor.
    void setTransposeFactor (float factor);

    // How far the input must run ahead of the output: inputLatency() input
    // samples plus outputLatency() output samples' worth at the playing speed.
    int inputLatency() const;
    int outputLatency() const { return outLatency; }

    // Forgets all input and output.
    void reset();

    // After a reset: primes the stretcher so that its output starts at input
    // sample 0, with inputLength samples from there on at the given speed
    // (input samples per output sample). The input is read at once; Rubber
    // Band works it off over the next process calls, a block's worth more
    // each time, so that a jump costs no long block.
    void seek (const Input& input, int inputLength, double speed);

    // Consumes exactly inputCount input samples and writes exactly n frames.
    // The time ratio follows the playing speed (input samples per output
    // sample), trimmed by a fraction of a percent so that the frames in hand
    // stay at the level the seek left: what the counts give more or less than
    // the speed asks is made up there, so the heard sound neither drifts off
    // the playhead nor runs dry. While a seek's priming is still being worked
    // off, the frames are zeros and not ready(); a stretcher that runs dry
    // otherwise gives zeros and counts it.
    void process (const Input& input, int inputCount, float* left, float* right, int n, double speed);

    // The priming after the last seek is done: the frames handed out are the
    // stretched input, their first one at the seek's input sample 0 plus the
    // frames handed out since.
    bool ready() const { return primed; }

    // Frames in hand above (positive) or below the level the seek left: how
    // far, in output samples, the heard sound lies behind where it should.
    double levelError() const { return primed ? level() - target : 0.0; }

    std::int64_t underruns() const { return underrunCount; }
    int buffered() const { return fifoSize; }

    static constexpr int kChunk = 1024;      // largest single feed into Rubber Band
    static constexpr int kFifo = 32768;      // output frames kept per channel
    static constexpr int kQueue = 32768;     // input frames at the output rate waiting for Rubber Band

private:
    void setSpeed (double speed);
    double level() const;
    void resample (const Input& input, int offset, int count);
    void send (int budget);
    void collect();
    void push (const float* l, const float* r, int count);
    void pull (float* left, float* right, int n);

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int pad = 0, outLatency = 0, startDelay = 0;
    double factor = 1.0;                      // input samples per output-rate sample
    double nominal = 1.0;                     // the time ratio the counts ask for
    double timeRatio = 1.0;                   // the time ratio Rubber Band runs at
    double next = 0;                          // where the next output-rate sample lies, relative to the next feed
    float historyL[3] {}, historyR[3] {};     // the three input samples before the next feed
    std::vector<float> trackL, trackR;        // input with its history, kChunk + 3 each
    std::vector<float> queueL, queueR;        // ring of kQueue output-rate frames for Rubber Band
    int queueRead = 0, queueSize = 0;
    std::vector<float> inL, inR, outL, outR;  // Rubber Band's side, kChunk each
    std::vector<float> fifoL, fifoR;          // ring of kFifo frames
    int fifoRead = 0, fifoSize = 0;
    int toDrop = 0;                           // output frames still to drop: the start delay, then frames owed while priming
    bool primed = false;                      // the last seek's priming is worked off
    bool seeking = false;                     // a seek's priming is being worked off
    double target = 0;                        // the level the priming left
    std::int64_t underrunCount = 0;
};

} // namespace corandel
