#pragma once

#include "fx/ParamSpec.h"

#include <array>

namespace tarn::quisparo
{

using ParamSpec = tarn::ParamSpec;

constexpr int kParamCount = 336;
using Params = std::array<float, kParamCount>;

constexpr int kSteps = 64; // steps of every lane
constexpr int kLanes = 4;  // edge, bite, shape, strikes

// Row numbers of the parameter table. A lane's step n (0..63) is its first
// row plus n.
enum Row : int
{
    kRate = 0,
    kDirection = 1,
    kSwing = 2,
    kGlide = 3,
    kEdge = 4,
    kRange = 5,
    kBite = 6,
    kSharp = 7,
    kStone = 8,
    kFreno = 9,
    kEdgeLength = 10, // then bite, shape and strikes lengths
    kEdgeSteps = 14,
    kBiteSteps = kEdgeSteps + kSteps,
    kShapeSteps = kBiteSteps + kSteps,
    kStrikesSteps = kShapeSteps + kSteps,
    kFollowOn = kStrikesSteps + kSteps, // 270
    kFollowAmount,
    kFollowAttack,
    kFollowRelease,
    kFineOn,
    kFineOffset,
    kFineMode,
    kFineLag,
    kFineSpread,
    kVoiceOn,
    kVoiceKind,
    kVoiceSize,
    kVoiceThroat,
    kPedalOn,
    kChance,
    kJitter,
    kShift,
    kRestart,
    kSparksOn, // 288
    kSpin,
    kSparks,
    kCrush,
    kStrikeOn,
    kPulseDepth,
    kPulseLength,
    kKick,
    kStrikeShape,
    kMix, // 297
    kDryOn,
    kCoarse,
    kFine,
    kKeep,
    kPress,
    kLowCut,
    kHighCut,
    kWidth,
    kMatch,
    kOutput, // 307
    kReservedFirst,
    kReservedLast = 334, // never read: they keep the model row last
    kEngineModel = 335
};
static_assert (kOutput == 307 && kEngineModel == kParamCount - 1);

// Filter shapes of the shape lane.
enum Shape : int
{
    kHone = 0,
    kPoint,
    kBlade,
    kStrop,
    kNick,
    kVowelA, // then E, I, O, U
    kShapeCount = 10
};

// Row index of the table (built on the first call); an index outside the
// table gives an empty row.
const ParamSpec& getParamSpec (int index);

// Step length in beats of a rate choice (0..12; 12 is one bar); an index
// outside is clamped.
double getRateBeats (int rate);

// Length in beats after which a restart choice (0..4) begins the pattern
// again; 0 never restarts.
double getRestartBeats (int restart);

// The three formants of a vowel (0 A .. 4 U): frequencies in Hz and gains.
struct Formants
{
    float hz[3];
    float gain[3];
};
const Formants& getFormants (int vowel);

} // namespace tarn::quisparo
