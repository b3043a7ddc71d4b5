#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::quisparo
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 336;
using Params = std::array<float, kParamCount>;

// The rows that the adapter and the mixer's knob mapping read or write.
enum Row : int
{
    kEdge = 4,
    kBite = 6,
    kSparksOn = 288,
    kSpin = 289,
    kMix = 297,
    kDryOn = 298
};

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

} // namespace tarn::quisparo
