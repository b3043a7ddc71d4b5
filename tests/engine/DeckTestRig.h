#pragma once

// Offline rig for the deck tests: synthetic tracks and an engine driven only
// through send and process, the way the controls drive it.

#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corandel::test
{

// A track whose two channels are given by a function of the sample index.
inline std::shared_ptr<const Track> makeTrack (double seconds, double rate, double bpm, double firstBeat,
                                               const std::function<float (int, int)>& sample)
{
    auto track = std::make_shared<Track>();
    track->sampleRate = rate;
    track->audio.setSize (2, (int) std::lround (seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* data = track->audio.getWritePointer (ch);
        for (int i = 0; i < track->audio.getNumSamples(); ++i)
            data[i] = sample (ch, i);
    }
    track->analysis.bpm = bpm;
    track->analysis.firstBeat = firstBeat;
    return track;
}

// A sine of the given frequency.
inline std::shared_ptr<const Track> sineTrack (double seconds, double rate, double hz, double bpm = 120,
                                               double firstBeat = 0, float amplitude = 0.5f)
{
    return makeTrack (seconds, rate, bpm, firstBeat, [=] (int, int i) {
        return amplitude * (float) std::sin (2 * juce::MathConstants<double>::pi * hz * i / rate);
    });
}

// Silence with a 3 ms burst of 2 kHz on every grid beat.
inline std::shared_ptr<const Track> clickTrack (double seconds, double rate, double bpm, double firstBeat)
{
    const double beat = 60.0 / bpm * rate;
    const double origin = firstBeat * rate;
    return makeTrack (seconds, rate, bpm, firstBeat, [=] (int, int i) {
        const double sinceBeat = std::fmod (i - origin + beat * 1000, beat);
        if (sinceBeat >= 0.003 * rate)
            return 0.0f;
        return 0.8f * (float) std::sin (2 * juce::MathConstants<double>::pi * 2000 * sinceBeat / rate);
    });
}

// Each sample tells where it lies: value = index / scale. A read shows the playhead.
inline std::shared_ptr<const Track> rampTrack (double seconds, double rate, double bpm = 120, double firstBeat = 0)
{
    const double scale = seconds * rate;
    return makeTrack (seconds, rate, bpm, firstBeat, [=] (int, int i) { return (float) (i / scale); });
}

struct Rig
{
    explicit Rig (double rate = 48000, int block = 512)
    {
        engine->prepare (rate, block);
        out.setSize (4, 1 << 16);
    }

    Deck& deck (int d) { return engine->decks[(size_t) d]; }
    DeckStatus& status (int d) { return deck (d).status; }

    void load (int d, std::shared_ptr<const Track> track, TrackMemory memory = {})
    {
        engine->load (d, std::move (track), memory);
        run (engine->blockSize);
    }

    void send (Cmd kind, int d, double value = 0, int index = 0)
    {
        engine->send (Command::make (kind, d, value, index));
    }

    // Sends and lets the next callback apply it (one block rendered).
    void act (Cmd kind, int d, double value = 0, int index = 0)
    {
        send (kind, d, value, index);
        run (engine->blockSize);
    }

    // Renders `samples` in callbacks of one block each; `each` sees every block.
    void run (int samples, const std::function<void (int done, int n)>& each = {})
    {
        for (int done = 0; done < samples;)
        {
            const int n = std::min (engine->blockSize, samples - done);
            engine->process (out.getArrayOfWritePointers(), 4, n);
            if (each)
                each (done, n);
            done += n;
        }
    }

    void runSeconds (double seconds) { run ((int) std::lround (seconds * engine->deviceRate.load())); }

    // Like run, but keeps what each deck rendered, before its channel strip:
    // per block the engine applies the queued commands (a callback of no
    // samples), then the decks render with their leads as renderBlock hands
    // them over. Every block runs with the allocation trap armed.
    void capture (int samples, const std::function<void (int done, int n)>& each = {})
    {
        for (auto& h : heardL)
            h.reserve (h.size() + (size_t) samples);
        for (auto& h : heardR)
            h.reserve (h.size() + (size_t) samples);
        std::vector<float> blockL ((size_t) engine->blockSize), blockR ((size_t) engine->blockSize);

        for (int done = 0; done < samples;)
        {
            const int n = std::min (engine->blockSize, samples - done);
            {
                AllocationTrap trap;
                engine->process (out.getArrayOfWritePointers(), 4, 0);
                engine->rebuildLeads();
                for (int d = 0; d < 4; ++d)
                {
                    deck (d).render (blockL.data(), blockR.data(), n, engine->leadFor (d));
                    heardL[d].insert (heardL[d].end(), blockL.begin(), blockL.begin() + n);
                    heardR[d].insert (heardR[d].end(), blockR.begin(), blockR.begin() + n);
                }
                allocations += trap.allocations() + trap.frees();
            }
            if (each)
                each (done, n);
            done += n;
        }
    }

    void forget()
    {
        for (auto& h : heardL)
            h.clear();
        for (auto& h : heardR)
            h.clear();
    }

    // Positions in track samples, as the status shows them.
    double position (int d) { return status (d).position.load() * deck (d).trackRate; }

    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    juce::AudioBuffer<float> out;
    std::vector<float> heardL[4], heardR[4];
    std::size_t allocations = 0; // allocations and frees seen by capture
};

// The largest difference between neighbouring samples.
inline float largestStep (const std::vector<float>& x)
{
    float step = 0;
    for (size_t i = 1; i < x.size(); ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}

} // namespace corandel::test
