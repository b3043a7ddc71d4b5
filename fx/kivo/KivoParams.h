#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::kivo
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 52;
using Params = std::array<float, kParamCount>;

// The rows of the cloud reverb's parameter array, in table order. The engine
// reads rows 0..39; rows 40..51 are carried along and read by nothing.
enum Row : int
{
    kSpaceType = 0,
    kPreDelay,
    kPreSync,
    kSize,
    kDecay,
    kDiffusion,
    kCold,
    kGround,
    kFreeze,
    kWindOn,
    kWindRate,
    kWindDepth,
    kDrift,
    kLightOn,
    kLightPitch,
    kLightAmount,
    kLightTone,
    kRainOn,
    kRainDensity,
    kRainSize,
    kRainPitch,
    kRainSpread,
    kStormOn,
    kDrive,
    kThunder,
    kShapeOn,
    kBloom,
    kDuck,
    kGateOn,
    kGateLength,
    kMix,
    kDryOn,
    kEarly,
    kCloudLevel,
    kRainLevel,
    kThunderLevel,
    kLowCut,
    kHighCut,
    kWidth,
    kOutput,
    kVaivenOn,
    kVaivenPos,
    kVaivenRoute,
    kVaivenTide,
    kVaivenTideRate,
    kVaivenTideShape,
    kVaivenCrossing,
    kTempo,
    kVaivenPad,
    kVaivenPadX,
    kVaivenPadY,
    kMixLock
};
static_assert (kMixLock + 1 == kParamCount);

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

} // namespace tarn::kivo
