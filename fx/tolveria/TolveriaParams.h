#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::tolveria
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 56;
using Params = std::array<float, kParamCount>;

// Element i of the engine's parameter array is described by row i.
enum Row : int
{
    kEchoType = 0,
    kDistance = 1, // ms, when the sync row is FREE
    kSync = 2,
    kWalls = 3, // loop feedback
    kSplit = 4,
    kPath = 5,
    kDust = 6,     // feedback low-pass, Hz
    kFloorCut = 7, // feedback high-pass, Hz
    kFreeze = 8,
    kWindOn = 9,
    kWindRate = 10, // Hz
    kWindDepth = 11,
    kDrift = 12,
    kLedgesOn = 13,
    kLedgeCount = 14,
    kLedgePattern = 15,
    kLedgeSlope = 16,
    kLedgeSpread = 17,
    kHeatOn = 18,
    kHeatPitch = 19,
    kHeatAmount = 20,
    kHeatTone = 21,
    kScreeOn = 22,
    kScreeDensity = 23,
    kScreeSize = 24, // ms
    kScreePitch = 25,
    kScreeSpread = 26,
    kStormOn = 27,
    kDrive = 28,
    kGrit = 29,
    kShapeOn = 30,
    kSwell = 31, // s
    kDuck = 32,
    kGateOn = 33,
    kGateLength = 34,
    kMix = 35,
    kDryOn = 36,
    kEchoLevel = 37,
    kLedgeLevel = 38,
    kScreeLevel = 39,
    kLowCut = 40,  // output high-pass, Hz
    kHighCut = 41, // output low-pass, Hz
    kWidth = 42,
    kOutput = 43, // dB
    // carried in the table and the arrays; the engine does not read them
    kVaivenOn = 44,
    kVaivenPos = 45,
    kVaivenRoute = 46,
    kVaivenTide = 47,
    kVaivenTideRate = 48,
    kVaivenTideShape = 49,
    kVaivenCrossing = 50,
    kTempo = 51,
    kVaivenPad = 52,
    kVaivenPadX = 53,
    kVaivenPadY = 54,
    kMixLock = 55
};

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

} // namespace tarn::tolveria
