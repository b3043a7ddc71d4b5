/*
 * Checks the parameter table against literal values: the shape of its rows, chosen rows in full,
 * the starting values derived from it and the beat lengths behind two of its choices. Rows are
 * fetched by index through getParamSpec, and the engine reads its parameters by the same indices,
 * so row order is part of what is tested.
 */
#include "fx/SuiteWrapped.h"
#include "fx/tolveria/TolveriaEngine.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarn::tolveria;
using tarn::ParamSpec;

TEST (TolveriaTable, FiftySixRowsWithOneIntegerRow)
{
    // A set drops duplicates, so a repeated id leaves it with fewer than 56 entries.
    std::set<juce::String> ids;
    int integers = 0;
    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& row = getParamSpec (i);
        EXPECT_FALSE (row.id.isEmpty()) << i;
        ids.insert (row.id);
        EXPECT_GE (row.defaultValue, row.min) << row.id;
        EXPECT_LE (row.defaultValue, row.max) << row.id;
        // A choice is stored as an index, so its maximum has to be the last entry: 17 names give
        // 16.
        if (row.kind == ParamSpec::kChoice)
            EXPECT_EQ (row.max, (float) (row.choices.size() - 1)) << row.id;
        if (row.kind == ParamSpec::kInteger)
        {
            ++integers;
            EXPECT_EQ (i, kLedgeCount);
        }
    }
    EXPECT_EQ (ids.size(), 56u); // every id once
    // One past the last row gives back a row with an empty id, which callers can test for.
    EXPECT_TRUE (getParamSpec (56).id.isEmpty());
    EXPECT_EQ (integers, 1);

    const auto& count = getParamSpec (14);
    EXPECT_EQ (count.id, "ledgeCount");
    EXPECT_EQ (count.min, 1.0f);
    EXPECT_EQ (count.max, 8.0f);
    EXPECT_EQ (count.defaultValue, 3.0f);
}

TEST (TolveriaTable, SyncRowAndTheRowsTheKnobMoves)
{
    const auto& sync = getParamSpec (2);
    EXPECT_EQ (sync.id, "sync");
    ASSERT_EQ (sync.choices.size(), 17);
    EXPECT_EQ (sync.max, 16.0f);
    EXPECT_EQ (sync.defaultValue, 8.0f);
    EXPECT_EQ (sync.choices[(int) sync.defaultValue], "1/8D");
    EXPECT_EQ (sync.choices[0], "FREE");
    EXPECT_EQ (sync.choices[16], "2 BARS");

    const auto& walls = getParamSpec (kWalls);
    EXPECT_EQ (walls.kind, ParamSpec::kReal);
    EXPECT_EQ (walls.max, 1.1f);
    EXPECT_EQ (walls.defaultValue, 0.38f);
    EXPECT_EQ (getParamSpec (kWindDepth).max, 1.0f);
    EXPECT_EQ (getParamSpec (kMix).max, 1.0f);

    struct Row
    {
        int index;
        const char* id;
        int kind;
        float min, max, def;
    };
    // Plain numbers stand here in place of the enum names, so a row that moves is caught even if
    // the enum moves with it.
    const Row rows[] = {
        { 0, "echoType", ParamSpec::kChoice, 0, 3, 0 },    { 1, "distance", ParamSpec::kReal, 1, 2500, 375 },
        { 5, "path", ParamSpec::kChoice, 0, 3, 1 },        { 9, "windOn", ParamSpec::kToggle, 0, 1, 1 },
        { 19, "heatPitch", ParamSpec::kChoice, 0, 7, 0 },  { 24, "screeSize", ParamSpec::kReal, 5, 400, 80 },
        { 34, "gateLength", ParamSpec::kChoice, 0, 4, 3 }, { 36, "dryOn", ParamSpec::kToggle, 0, 1, 1 },
        { 43, "output", ParamSpec::kReal, -24, 12, 0 },    { 48, "vaivenTideRate", ParamSpec::kChoice, 0, 8, 4 },
        { 51, "tempo", ParamSpec::kReal, 40, 240, 96 },    { 55, "mixLock", ParamSpec::kToggle, 0, 1, 0 },
    };
    for (const auto& r : rows)
    {
        const auto& row = getParamSpec (r.index);
        EXPECT_EQ (row.id, r.id);
        EXPECT_EQ (row.kind, r.kind) << r.id;
        EXPECT_EQ (row.min, r.min) << r.id;
        EXPECT_EQ (row.max, r.max) << r.id;
        EXPECT_EQ (row.defaultValue, r.def) << r.id;
    }
}

TEST (TolveriaTable, NewEngineValuesAreTheDefaultsFullyWet)
{
    const auto values = tarn::suite::storedValues<Params> (getParamSpec, kMix, kDryOn);
    for (int k = 0; k < kParamCount; ++k)
    {
        // Row 35 is raised to 1 and row 36 lowered to 0, which makes the sound fully wet; the
        // other rows keep the table's default.
        const float expected = k == 35 ? 1.0f : k == 36 ? 0.0f : getParamSpec (k).defaultValue;
        EXPECT_EQ (values[(size_t) k], expected) << k;
    }
}

TEST (TolveriaTable, SyncAndGateLengthsInBeats)
{
    // A beat is a quarter note. Entries 3 to 14 come in threes, triplet, straight, dotted, so the
    // list does not rise steadily: entry 5 is 0.375 and entry 6 is 1/3. Entry 0, FREE, has no
    // length in beats.
    const double sync[17] = { 0,     0.0625, 0.125, 1.0 / 6, 0.25,    0.375, 1.0 / 3, 0.5, 0.75,
                              2.0 / 3, 1,    1.5,   4.0 / 3, 2, 3, 4, 8 };
    for (int i = 0; i < 17; ++i)
        EXPECT_DOUBLE_EQ (getSyncBeats (i), sync[i]) << i;
    const double gate[5] = { 0.25, 0.5, 1, 2, 4 };
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ (getGateBeats (i), gate[i]) << i;
}
