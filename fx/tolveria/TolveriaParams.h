#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::tolveria
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 56;
using Params = std::array<float, kParamCount>;

// The rows that the adapter and the mixer's knob mapping read or write.
enum Row : int
{
    kSync = 2,
    kWalls = 3,
    kWindOn = 9,
    kWindDepth = 11,
    kMix = 35,
    kDryOn = 36
};

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

} // namespace tarn::tolveria
