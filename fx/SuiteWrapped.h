#pragma once

#include "fx/ParamSpec.h"
#include "fx/SuiteFx.h"

#include <algorithm>
#include <array>
#include <functional>

namespace tarn::suite
{

// Joins an engine, its flat parameter array, the knob mapper that writes a few
// rows from the slot's controls, and a running beat clock.
template <typename Engine, typename Params, typename Transport>
class Wrapped final : public SuiteFx
{
public:
    using Mapper = std::function<void (Params&, float, float, float)>;

    Wrapped (const Params& stored, Mapper knobMapper)
        : base (stored), live (stored), mapper (std::move (knobMapper))
    {
    }

    void prepare (double rate, int blockSize) override
    {
        sampleRate = rate > 0 ? rate : 44100.0;
        engine.prepare (sampleRate, blockSize);
    }

    void reset() override { engine.reset(); }

    void process (juce::AudioBuffer<float>& buffer, float controlA, float controlB, float controlC,
                  double bpm) override
    {
        live = base;
        if (mapper)
            mapper (live, controlA, controlB, controlC);

        const double tempo = bpm < 20 ? 20.0 : std::min (bpm, 400.0);
        const Transport transport { tempo, beat };
        const int samples = buffer.getNumSamples();
        if (samples <= 0)
            return;
        beat += samples / (sampleRate * 60.0 / tempo);
        if (buffer.getNumChannels() <= 0)
            return;
        engine.process (live, buffer, transport);
    }

    Engine engine;
    const Params base;
    Params live;
    Mapper mapper;
    double beat = 0;
    double sampleRate = 44100;
};

// The stored values of a new engine: every row's default, with the engine's
// own mix fully wet and its dry path off (the slot mixes dry and wet).
template <typename Params, typename SpecOf>
Params storedValues (SpecOf specOf, int mixRow, int dryRow)
{
    Params values {};
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = specOf ((int) k).defaultValue;
    values[(size_t) mixRow] = specOf (mixRow).max;
    values[(size_t) dryRow] = 0;
    return values;
}

} // namespace tarn::suite
