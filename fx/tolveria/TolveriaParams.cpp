/*
 * Describes the engine's parameters row by row: id, label, kind and range, in the same order as
 * the values in Params. The rows are built once into a static table, and getParamSpec hands out
 * references into it. Nothing changes the table afterwards, so those references stay good until
 * the program's statics are destroyed. The engine takes choice rows as plain indices, which ties
 * the order of the labels here to the enums, switches and tables in the engine code.
 */
#include "fx/tolveria/TolveriaParams.h"

#include <vector>

namespace tarn::tolveria
{
namespace
{
std::vector<ParamSpec> buildTable()
{
    using namespace tarn::rows;
    // Sized up front so that each row lands at its enum value, whatever the order of the
    // statements. A new row needs kParamCount raised with it, or its assignment writes past the
    // end.
    std::vector<ParamSpec> t ((size_t) kParamCount);

    // Labels follow EchoType, as those of the path row follow Path; reordering them would make a
    // label select another character.
    t[kEchoType] = choice ("echoType", "TYPE", { "TAPE", "DIGITAL", "BUCKET", "REVERSE" }, 0);
    t[kDistance] = real ("distance", "DISTANCE", 1, 2500, 375, "ms", 300);
    // FREE has to stay at index 0, the one for which getSyncBeats gives 0 beats.
    t[kSync] = choice ("sync", "SYNC",
                       { "FREE", "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",
                         "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 BAR", "2 BARS" },
                       8);
    // The range goes past 1, where a loop gain makes repeats grow; feedbackOf then bounds DIGITAL
    // with tanh instead of a clamp.
    t[kWalls] = real ("walls", "WALLS", 0, 1.1f, 0.38f);
    t[kSplit] = real ("split", "SPLIT", -0.5f, 0.5f, 0);
    t[kPath] = choice ("path", "PATH", { "MONO", "STEREO", "PING PONG", "CROSS" }, 1);
    t[kDust] = real ("dust", "DUST", 600, 20000, 7000, "Hz", 4000);
    t[kFloorCut] = real ("floorCut", "FLOOR", 20, 1200, 90, "Hz", 200);
    t[kFreeze] = toggle ("freeze", "FREEZE", false);
    t[kWindOn] = toggle ("windOn", "WIND", true);
    t[kWindRate] = real ("windRate", "WIND RATE", 0.05f, 8, 0.5f, "Hz", 1);
    t[kWindDepth] = real ("windDepth", "WIND DEPTH", 0, 1, 0.12f);
    t[kDrift] = real ("drift", "DRIFT", 0, 1, 0.15f);
    t[kLedgesOn] = toggle ("ledgesOn", "LEDGES", false);

    // The upper end equals BlockSetup::kMaxLedges, the size of the per-ledge arrays. setUpVoices
    // clamps to that constant, so a larger max here alone adds no ledges.
    ParamSpec count;
    count.id = "ledgeCount";
    count.label = "LEDGE COUNT";
    count.kind = ParamSpec::kInteger;
    count.min = 1;
    count.max = 8;
    count.defaultValue = 3;
    t[kLedgeCount] = count;

    t[kLedgePattern] = choice ("ledgePattern", "PATTERN", { "EVEN", "RUSH", "SLOW", "GOLDEN", "SWING", "SCATTER" }, 0);
    // Zero is not flat: the gain still falls as 1 - 0.85 * place.
    t[kLedgeSlope] = real ("ledgeSlope", "SLOPE", -1, 1, 0.3f);
    t[kLedgeSpread] = real ("ledgeSpread", "LEDGE SPREAD", 0, 1, 0.7f);
    t[kHeatOn] = toggle ("heatOn", "HEAT", false);
    // Indexes the semitone table in getHeatRatio; only the last entry gives the second voice its
    // own ratio.
    t[kHeatPitch] = choice ("heatPitch", "HEAT PITCH",
                            { "+12", "+7", "+5", "-5", "-7", "-12", "A HAIR", "+12 / -12" }, 0);
    t[kHeatAmount] = real ("heatAmount", "HEAT AMOUNT", 0, 1, 0.5f);
    t[kHeatTone] = real ("heatTone", "HEAT TONE", 0, 1, 0.6f);
    t[kScreeOn] = toggle ("screeOn", "SCREE", false);
    // Squared and times 40 for the average stones started per second: 0.4 gives 0.16 * 40 = 6.4,
    // while free stones remain.
    t[kScreeDensity] = real ("screeDensity", "DENSITY", 0, 1, 0.4f);
    // spawnStone scales this by a random 0.7 to 1.3, so 80 ms becomes roughly 56 to 104 ms.
    t[kScreeSize] = real ("screeSize", "STONE SIZE", 5, 400, 80, "ms", 60);
    t[kScreePitch] = choice ("screePitch", "STONE PITCH",
                             { "AS IT IS", "+12", "-12", "FIFTHS", "REVERSE", "SCATTER" }, 0);
    t[kScreeSpread] = real ("screeSpread", "STONE SPREAD", 0, 1, 0.7f);
    t[kStormOn] = toggle ("stormOn", "STORM", false);
    t[kDrive] = real ("drive", "DRIVE", 0, 1, 0.3f);
    t[kGrit] = real ("grit", "GRIT", 0, 1, 0);
    t[kShapeOn] = toggle ("shapeOn", "SHAPE", false);
    t[kSwell] = real ("swell", "SWELL", 0, 4, 0, "s", 1);
    t[kDuck] = real ("duck", "DUCK", 0, 1, 0);
    t[kGateOn] = toggle ("gateOn", "GATE", false);
    t[kGateLength] = choice ("gateLength", "GATE LENGTH", { "1/16", "1/8", "1/4", "1/2", "1 BAR" }, 3);
    t[kMix] = real ("mix", "MIX", 0, 1, 0.3f);
    t[kDryOn] = toggle ("dryOn", "DRY", true);
    t[kEchoLevel] = real ("echoLevel", "ECHO LEVEL", 0, 1, 0.8f);
    t[kLedgeLevel] = real ("ledgeLevel", "LEDGE LEVEL", 0, 1, 0.6f);
    t[kScreeLevel] = real ("screeLevel", "SCREE LEVEL", 0, 1, 0.6f);
    t[kLowCut] = real ("lowCut", "LOW CUT", 20, 1000, 60, "Hz", 150);
    t[kHighCut] = real ("highCut", "HIGH CUT", 1000, 20000, 18000, "Hz", 6000);
    t[kWidth] = real ("width", "WIDTH", 0, 2, 1);
    t[kOutput] = real ("output", "OUTPUT", -24, 12, 0, "dB");
    t[kVaivenOn] = toggle ("vaivenOn", "VAIVEN", false);
    t[kVaivenPos] = real ("vaivenPos", "SHORE", 0, 1, 0);
    t[kVaivenRoute] = choice ("vaivenRoute", "ROUTE",
                              { "2 SHORES", "3 SHORES", "4 SHORES", "5 SHORES", "6 SHORES", "7 SHORES", "8 SHORES" }, 0);
    t[kVaivenTide] = toggle ("vaivenTide", "TIDE", false);
    t[kVaivenTideRate] = choice ("vaivenTideRate", "TIDE RATE",
                                 { "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS", "32 BARS", "64 BARS" },
                                 4);
    t[kVaivenTideShape] = choice ("vaivenTideShape", "TIDE SHAPE", { "SINE", "RAMP", "STEP", "HOLD" }, 0);
    t[kVaivenCrossing] = choice ("vaivenCrossing", "CROSSING",
                                 { "CUT", "1/16", "1/4", "1/2", "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 4);
    t[kTempo] = real ("tempo", "TEMPO", 40, 240, 96, "BPM");
    t[kVaivenPad] = toggle ("vaivenPad", "PAD", false);
    t[kVaivenPadX] = real ("vaivenPadX", "PAD X", 0, 1, 0);
    t[kVaivenPadY] = real ("vaivenPadY", "PAD Y", 0, 1, 0);
    t[kMixLock] = toggle ("mixLock", "MIX LOCK", false);
    return t;
}
} // namespace

const ParamSpec& getParamSpec (int index)
{
    // Initialised on the first call, which allocates; the language makes concurrent first calls
    // wait for it.
    static const std::vector<ParamSpec> table = buildTable();
    static const ParamSpec none;
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    return index >= 0 && index < (int) table.size() ? table[(size_t) index] : none;
}

} // namespace tarn::tolveria
