#pragma once

#include "fx/ParamSpec.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <utility>
#include <vector>

// What the three large engines share until each is built for real: the beat
// clock, a pass-through engine and a parameter table with only the rows the
// adapter and the knob mapping use. Each engine's own header keeps its names
// (Transport, Engine, Params, getParamSpec), so one can be replaced alone.
namespace tarn::standin
{

// The beat clock handed in with every block.
struct Transport
{
    double bpm = 120;
    double beat = 0; // beat position at the block's first sample
};

// Leaves the block as it is, so the effect passes the sound through (behind
// the slot's 32-sample block).
template <typename Params>
class PassThroughEngine
{
public:
    void prepare (double sampleRate, int blockSize) { juce::ignoreUnused (sampleRate, blockSize); }
    void reset() {}
    void process (const Params& params, juce::AudioBuffer<float>& buffer, const Transport& transport)
    {
        juce::ignoreUnused (params, buffer, transport);
    }
};

// A table of `count` empty rows with the given rows filled in.
inline std::vector<ParamSpec> tableOf (int count, std::initializer_list<std::pair<int, ParamSpec>> filled)
{
    std::vector<ParamSpec> table ((size_t) count);
    for (const auto& [index, row] : filled)
        table[(size_t) index] = row;
    return table;
}

// Row `index` of a table; an index outside the table gives an empty row.
inline const ParamSpec& rowAt (const std::vector<ParamSpec>& table, int index)
{
    static const ParamSpec none;
    return index >= 0 && index < (int) table.size() ? table[(size_t) index] : none;
}

} // namespace tarn::standin
