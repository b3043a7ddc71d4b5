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

    // After a reset: primes the stretcher so that the next output frame is
    // input sample 0, feeding it inputLength samples from there on at the
    // given speed (input samples per output sample).
    void seek (const Input& input, int inputLength, double speed);

    // Consumes exactly inputCount input samples and writes exactly n frames.
    // The ratio of the two counts sets the time ratio. A FIFO that runs dry
    // gives zeros and counts an underrun.
    void process (const Input& input, int inputCount, float* left, float* right, int n);

    std::int64_t underruns() const { return underrunCount; }
    int buffered() const { return fifoSize; }

    static constexpr int kChunk = 1024;      // largest single feed into Rubber Band
    static constexpr int kFifo = 32768;      // output frames kept per channel

private:
    void setSpeed (double speed);
    void feed (const Input& input, int offset, int count);
    void send (int count);
    void collect();
    void push (const float* l, const float* r, int count);

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int pad = 0, outLatency = 0, startDelay = 0;
    double factor = 1.0;                      // input samples per output-rate sample
    double timeRatio = 1.0;
    double next = 0;                          // where the next output-rate sample lies, relative to the next feed
    float historyL[3] {}, historyR[3] {};     // the three input samples before the next feed
    std::vector<float> trackL, trackR;        // input with its history, kChunk + 3 each
    std::vector<float> inL, inR, outL, outR;  // Rubber Band's side, kChunk each
    int pending = 0;                          // frames waiting in inL/inR
    std::vector<float> fifoL, fifoR;          // ring of kFifo frames
    int fifoRead = 0, fifoSize = 0;
    int toDrop = 0;                           // output frames still to drop after a seek
    std::int64_t underrunCount = 0;
};

} // namespace corandel
