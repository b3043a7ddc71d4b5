/*
 * Describes the reverb's parameters in a table and hands out rows by index. buildTable fills the
 * table through the row enum, and getParamSpec keeps the result for the rest of the program. A
 * row's position is also its index in the Params array, and the texts of a choice row must stay in
 * the order in which the engine maps their numbers.
 */
#include "fx/kivo/KivoParams.h"

#include <vector>

namespace tarn::kivo
{
namespace
{
using namespace tarn::rows;

juce::StringArray numbered (const char* prefix, int count)
{
    // Texts count from 1 while positions count from 0: "ROUTE" with a count of 7 puts ROUTE 1 at
    // position 0 and ROUTE 7 at position 6.
    juce::StringArray texts;
    for (int i = 1; i <= count; ++i)
        texts.add (juce::String (prefix) + " " + juce::String (i));
    return texts;
}

std::vector<ParamSpec> buildTable()
{
    // Sized up front because rows are assigned by index; a row left out below would stay
    // default-made rather than shift the others.
    std::vector<ParamSpec> t ((size_t) kParamCount);
    auto row = [&t] (int index) -> ParamSpec& { return t[(size_t) index]; };

    row (kSpaceType) = choice ("spaceType", "SPACE", { "CLOUD", "ROOM", "HALL", "SPRING", "HALO", "FOG" }, 0);
    row (kPreDelay) = real ("preDelay", "PRE-DELAY", 0, 1000, 20, "ms", 100);
    row (kPreSync) = choice ("preSync", "PRE SYNC", { "FREE", "1/16", "1/8", "1/4", "1/2", "1 BEAT", "2 BEATS" }, 0);
    row (kSize) = real ("size", "SIZE", 0, 1, 0.5f);
    row (kDecay) = real ("decay", "DECAY", 0.2f, 60, 2.8f, "s", 4);
    row (kDiffusion) = real ("diffusion", "DIFFUSION", 0, 1, 0.75f);
    row (kCold) = real ("cold", "COLD", 1000, 20000, 7500, "Hz", 5000);
    row (kGround) = real ("ground", "GROUND", 0.25f, 2, 1.1f, "x", 1);
    row (kFreeze) = toggle ("freeze", "FREEZE", false);
    row (kWindOn) = toggle ("windOn", "WIND", true);
    row (kWindRate) = real ("windRate", "WIND RATE", 0.02f, 6, 0.35f, "Hz", 0.5f);
    row (kWindDepth) = real ("windDepth", "WIND DEPTH", 0, 1, 0.2f);
    row (kDrift) = real ("drift", "DRIFT", 0, 1, 0.25f);
    row (kLightOn) = toggle ("lightOn", "LIGHT", false);
    // These follow the semitone table in getLightRatio position for position; the last is the pair
    // whose second voice runs at -12.
    row (kLightPitch) = choice ("lightPitch", "LIGHT PITCH",
                                { "+12", "+7", "+5", "+19", "+24", "-12", "-24", "+12/-12" }, 0);
    row (kLightAmount) = real ("lightAmount", "LIGHT AMOUNT", 0, 1, 0.4f);
    row (kLightTone) = real ("lightTone", "LIGHT TONE", 0, 1, 0.6f);
    row (kRainOn) = toggle ("rainOn", "RAIN", false);
    row (kRainDensity) = real ("rainDensity", "DENSITY", 0, 1, 0.4f);
    // At 250 ms a grain lasts up to about 325 ms. At the highest SCALE ratio, 2^(15/12) or about
    // 2.38, it spans some 0.77 s, which fits the 2.4 s in which spawnDrop places its start.
    row (kRainSize) = real ("rainSize", "DROP SIZE", 5, 250, 60, "ms", 50);
    // Positions 1 to 5 are the case labels in spawnDrop; position 0 takes its default, ratio 1.
    row (kRainPitch) = choice ("rainPitch", "DROP PITCH", { "UNISON", "OCT UP", "OCT DOWN", "FIFTHS", "SCALE", "FREE" }, 0);
    row (kRainSpread) = real ("rainSpread", "SPREAD", 0, 1, 0.7f);
    row (kStormOn) = toggle ("stormOn", "STORM", false);
    row (kDrive) = real ("drive", "DRIVE", 0, 1, 0.3f);
    row (kThunder) = real ("thunder", "THUNDER", 0, 1, 0.4f);
    row (kShapeOn) = toggle ("shapeOn", "SHAPE", false);
    row (kBloom) = real ("bloom", "BLOOM", 0, 4, 0, "s", 1);
    row (kDuck) = real ("duck", "DUCK", 0, 1, 0);
    row (kGateOn) = toggle ("gateOn", "GATE", false);
    row (kGateLength) = choice ("gateLength", "GATE LENGTH", { "1/4", "1/2", "1 BEAT", "2 BEATS", "4 BEATS" }, 2);
    row (kMix) = real ("mix", "MIX", 0, 1, 0.3f);
    row (kDryOn) = toggle ("dryOn", "DRY", true);
    row (kEarly) = real ("early", "EARLY", 0, 1, 0.5f);
    row (kCloudLevel) = real ("cloudLevel", "CLOUD", 0, 1, 0.8f);
    row (kRainLevel) = real ("rainLevel", "RAIN LEVEL", 0, 1, 0.6f);
    row (kThunderLevel) = real ("thunderLevel", "THUNDER LEVEL", 0, 1, 0.5f);
    row (kLowCut) = real ("lowCut", "LOW CUT", 20, 1000, 80, "Hz", 150);
    row (kHighCut) = real ("highCut", "HIGH CUT", 1000, 20000, 16000, "Hz", 5000);
    row (kWidth) = real ("width", "WIDTH", 0, 2, 1);
    row (kOutput) = real ("output", "OUTPUT", -24, 12, 0, "dB");
    row (kVaivenOn) = toggle ("vaivenOn", "VAIVEN", false);
    row (kVaivenPos) = real ("vaivenPos", "VAIVEN POS", 0, 1, 0);
    row (kVaivenRoute) = choice ("vaivenRoute", "ROUTE", numbered ("ROUTE", 7), 0);
    row (kVaivenTide) = toggle ("vaivenTide", "TIDE", false);
    row (kVaivenTideRate) = choice ("vaivenTideRate", "TIDE RATE",
                                    { "1/16", "1/8", "1/4", "1/2", "1 BEAT", "2 BEATS", "1 BAR", "2 BARS", "4 BARS" }, 4);
    row (kVaivenTideShape) = choice ("vaivenTideShape", "TIDE SHAPE", { "SINE", "TRIANGLE", "SAW", "SQUARE" }, 0);
    row (kVaivenCrossing) = choice ("vaivenCrossing", "CROSSING", numbered ("CROSSING", 9), 4);
    row (kTempo) = real ("tempo", "TEMPO", 40, 240, 96, "BPM", 120);
    row (kVaivenPad) = toggle ("vaivenPad", "PAD", false);
    row (kVaivenPadX) = real ("vaivenPadX", "PAD X", 0, 1, 0);
    row (kVaivenPadY) = real ("vaivenPadY", "PAD Y", 0, 1, 0);
    row (kMixLock) = toggle ("mixLock", "MIX LOCK", false);
    return t;
}
} // namespace

const ParamSpec& getParamSpec (int index)
{
    // Built once even if first calls overlap, since C++ guards a local static's initialisation.
    // That first call allocates; later ones just index, and returned references stay valid because
    // the vector is not changed again.
    static const std::vector<ParamSpec> table = buildTable();
    static const ParamSpec none;
    // Index 51 gives the last row; -1 and 52 both give none.
    return index >= 0 && index < (int) table.size() ? table[(size_t) index] : none;
}

} // namespace tarn::kivo
