/*
 * Pins the default state of the analysis, track and cue records, and the exact JSON that cue
 * memory turns into, so a changed default, key name or key order fails here.
 */
#include "intake/Track.h"

#include <gtest/gtest.h>

namespace corandel
{

TEST (TrackRecords, DefaultsAreEmpty)
{
    Analysis a;
    EXPECT_EQ (a.bpm, 0);
    EXPECT_EQ (a.firstBeat, 0);
    EXPECT_EQ (a.heardBpm, 0);
    EXPECT_EQ (a.heardFirst, 0);
    EXPECT_FALSE (a.snap);
    EXPECT_TRUE (a.key.isEmpty());
    EXPECT_TRUE (a.camelot.isEmpty());
    EXPECT_EQ (a.loudness, -100.0f);
    EXPECT_EQ (a.autoGain, 0.0f);
    EXPECT_TRUE (a.wave.empty());

    Track t;
    EXPECT_EQ (t.audio.getNumChannels(), 2);
    EXPECT_EQ (t.audio.getNumSamples(), 0);
    EXPECT_EQ (t.sampleRate, 44100.0);
}

TEST (TrackRecords, MemoryToVarKeepsOrderAndValues)
{
    TrackMemory m;
    auto v = m.toVar();
    EXPECT_EQ ((double) v["cue"], 0.0);
    // Empty hot slots hold -1, because 0 is a valid position in a track.
    auto* hot = v["hot"].getArray();
    ASSERT_NE (hot, nullptr);
    ASSERT_EQ (hot->size(), 8);
    for (auto& h : *hot)
        EXPECT_EQ ((double) h, -1.0);

    m.cue = 12.5;
    m.hot[3] = 40.25;
    v = m.toVar();
    EXPECT_EQ ((double) v["cue"], 12.5);
    EXPECT_EQ ((double) (*v["hot"].getArray())[3], 40.25);
    // Compares the whole text: slot 3 alone differs from -1, and whole numbers keep their ".0".
    EXPECT_EQ (juce::JSON::toString (v, true), "{\"cue\": 12.5, \"hot\": [-1.0, -1.0, -1.0, 40.25, -1.0, -1.0, -1.0, -1.0]}");
}

} // namespace corandel
