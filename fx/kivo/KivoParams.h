#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::kivo
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 52;
using Params = std::array<float, kParamCount>;

// The rows that the adapter and the mixer's knob mapping read or write.
enum Row : int
{
    kSize = 3,
    kDecay = 4,
    kLightOn = 13,
    kLightAmount = 15,
    kMix = 30,
    kDryOn = 31
};

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

} // namespace tarn::kivo
