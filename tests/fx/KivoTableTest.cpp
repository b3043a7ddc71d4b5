/*
 * Compares the parameter table of the KIVO reverb with a second copy written out by hand, so a
 * changed range, default, kind or order shows up as a failed row. The first test walks both tables
 * by index. The second builds the effect through makeSuiteFx and checks that its stored values are
 * those same defaults, apart from the two rows that make it fully wet.
 */
#include "fx/SuiteFx.h"
#include "fx/SuiteWrapped.h"
#include "fx/kivo/KivoEngine.h"

#include <gtest/gtest.h>

namespace
{
using tarn::ParamSpec;
using Kivo = tarn::suite::Wrapped<tarn::kivo::Engine, tarn::kivo::Params, tarn::kivo::Transport>;

// One expected table row. Its position in kRows is the parameter's index, so the order matters,
// and choices is 0 for rows that aren't a list.
struct Row
{
    const char* id;
    int kind;
    float min, max, defaultValue;
    int choices;
};
constexpr int R = ParamSpec::kReal, C = ParamSpec::kChoice, T = ParamSpec::kToggle;

// The reverb's table, row by row.
const Row kRows[] = {
    { "spaceType", C, 0, 5, 0, 6 },        { "preDelay", R, 0, 1000, 20, 0 },     { "preSync", C, 0, 6, 0, 7 },
    { "size", R, 0, 1, 0.5f, 0 },          { "decay", R, 0.2f, 60, 2.8f, 0 },     { "diffusion", R, 0, 1, 0.75f, 0 },
    { "cold", R, 1000, 20000, 7500, 0 },   { "ground", R, 0.25f, 2, 1.1f, 0 },    { "freeze", T, 0, 1, 0, 0 },
    { "windOn", T, 0, 1, 1, 0 },           { "windRate", R, 0.02f, 6, 0.35f, 0 }, { "windDepth", R, 0, 1, 0.2f, 0 },
    { "drift", R, 0, 1, 0.25f, 0 },        { "lightOn", T, 0, 1, 0, 0 },          { "lightPitch", C, 0, 7, 0, 8 },
    { "lightAmount", R, 0, 1, 0.4f, 0 },   { "lightTone", R, 0, 1, 0.6f, 0 },     { "rainOn", T, 0, 1, 0, 0 },
    { "rainDensity", R, 0, 1, 0.4f, 0 },   { "rainSize", R, 5, 250, 60, 0 },      { "rainPitch", C, 0, 5, 0, 6 },
    { "rainSpread", R, 0, 1, 0.7f, 0 },    { "stormOn", T, 0, 1, 0, 0 },          { "drive", R, 0, 1, 0.3f, 0 },
    { "thunder", R, 0, 1, 0.4f, 0 },       { "shapeOn", T, 0, 1, 0, 0 },          { "bloom", R, 0, 4, 0, 0 },
    { "duck", R, 0, 1, 0, 0 },             { "gateOn", T, 0, 1, 0, 0 },           { "gateLength", C, 0, 4, 2, 5 },
    { "mix", R, 0, 1, 0.3f, 0 },           { "dryOn", T, 0, 1, 1, 0 },            { "early", R, 0, 1, 0.5f, 0 },
    { "cloudLevel", R, 0, 1, 0.8f, 0 },    { "rainLevel", R, 0, 1, 0.6f, 0 },     { "thunderLevel", R, 0, 1, 0.5f, 0 },
    { "lowCut", R, 20, 1000, 80, 0 },      { "highCut", R, 1000, 20000, 16000, 0 }, { "width", R, 0, 2, 1, 0 },
    { "output", R, -24, 12, 0, 0 },        { "vaivenOn", T, 0, 1, 0, 0 },         { "vaivenPos", R, 0, 1, 0, 0 },
    { "vaivenRoute", C, 0, 6, 0, 7 },      { "vaivenTide", T, 0, 1, 0, 0 },       { "vaivenTideRate", C, 0, 8, 4, 9 },
    { "vaivenTideShape", C, 0, 3, 0, 4 },  { "vaivenCrossing", C, 0, 8, 4, 9 },   { "tempo", R, 40, 240, 96, 0 },
    { "vaivenPad", T, 0, 1, 0, 0 },        { "vaivenPadX", R, 0, 1, 0, 0 },       { "vaivenPadY", R, 0, 1, 0, 0 },
    { "mixLock", T, 0, 1, 0, 0 },
};
} // namespace

TEST (KivoTable, FiftyTwoRowsWithTheirKindsRangesAndDefaults)
{
    // Stops the test on a size mismatch, since the loop would otherwise read past the end of a
    // shorter kRows.
    ASSERT_EQ (std::size (kRows), (size_t) tarn::kivo::kParamCount);
    int togglesOn = 0;
    for (int i = 0; i < tarn::kivo::kParamCount; ++i)
    {
        const auto& row = tarn::kivo::getParamSpec (i);
        const auto& want = kRows[i];
        EXPECT_EQ (row.id, want.id) << i;
        EXPECT_EQ (row.kind, want.kind) << want.id;
        EXPECT_EQ (row.min, want.min) << want.id;
        EXPECT_EQ (row.max, want.max) << want.id;
        EXPECT_EQ (row.defaultValue, want.defaultValue) << want.id;
        EXPECT_EQ (row.choices.size(), want.choices) << want.id;
        EXPECT_NE (row.kind, ParamSpec::kInteger) << want.id;
        // A choice is held as an index, so its maximum is one below the count: the six space types
        // run from 0 to 5.
        if (row.kind == ParamSpec::kChoice)
            EXPECT_EQ (row.max, (float) (row.choices.size() - 1)) << want.id;
        if (row.kind == ParamSpec::kToggle && row.defaultValue == 1)
            ++togglesOn;
        EXPECT_FALSE (row.label.isEmpty()) << want.id;
    }
    EXPECT_EQ (togglesOn, 2); // windOn and dryOn
    // One index past the last row gives a spec with an empty id.
    EXPECT_TRUE (tarn::kivo::getParamSpec (tarn::kivo::kParamCount).id.isEmpty());
}

TEST (KivoTable, ANewEngineStoresTheDefaultsFullyWetWithItsDryPathOff)
{
    auto made = tarn::makeSuiteFx (0);
    // Index 0 has to build the KIVO wrapper. Any other type makes the cast null, and the assertion
    // below ends the test before the pointer is used.
    auto* kivo = dynamic_cast<Kivo*> (made.get());
    ASSERT_NE (kivo, nullptr);
    for (int i = 0; i < tarn::kivo::kParamCount; ++i)
    {
        // The mix default of 0.3 becomes 1 and dryOn goes from 1 to 0; the other rows keep their
        // table default.
        const float expected = i == tarn::kivo::kMix ? 1.0f : i == tarn::kivo::kDryOn ? 0.0f : kRows[i].defaultValue;
        EXPECT_EQ (kivo->base[(size_t) i], expected) << kRows[i].id;
    }
}
