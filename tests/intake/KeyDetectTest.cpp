#include "intake/Analysis.h"
#include "intake/AnalysisSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace corandel
{
namespace
{

struct KeyCase
{
    std::vector<int> notes;  // MIDI notes sounding together
    const char* key;
    const char* camelot;
};

void PrintTo (const KeyCase& c, std::ostream* os)
{
    *os << c.camelot << " from " << c.notes.size() << " notes";
}

class KeyOfChords : public ::testing::TestWithParam<KeyCase> {};

TEST_P (KeyOfChords, NamesKeyAndCamelotCode)
{
    const auto& c = GetParam();
    juce::String key = "untouched", camelot = "untouched";
    analysis::key (test::chord (c.notes, 4.0, 11025), 11025, key, camelot);
    EXPECT_EQ (key, juce::String (c.key));
    EXPECT_EQ (camelot, juce::String (c.camelot));
}

INSTANTIATE_TEST_SUITE_P (Triads, KeyOfChords, ::testing::Values (
    KeyCase { { 60, 64, 67 }, "C maj", "8B" },
    KeyCase { { 57, 60, 64 }, "A min", "8A" },
    KeyCase { { 69 }, "A maj", "11B" },
    KeyCase { { 55, 59, 62 }, "G maj", "9B" },
    KeyCase { { 52, 55, 59 }, "E min", "9A" },
    KeyCase { { 54, 58, 61 }, "F# maj", "2B" },
    KeyCase { { 51, 54, 58 }, "Eb min", "2A" },
    KeyCase { { 61, 65, 68 }, "Db maj", "3B" },
    KeyCase { { 46, 49, 53 }, "Bb min", "3A" },
    KeyCase { { 48, 60, 64, 67, 72 }, "C maj", "8B" }));

// A scale played note by note over a drone of its tonic.
std::vector<float> scale (const std::vector<int>& notes, int drone, double rate)
{
    std::vector<float> mono;
    for (int note : notes)
    {
        const auto part = test::chord ({ note, drone }, 0.5, rate);
        mono.insert (mono.end(), part.begin(), part.end());
    }
    return mono;
}

TEST (Key, ScalesOverTheirTonic)
{
    juce::String key, camelot;
    analysis::key (scale ({ 60, 62, 64, 65, 67, 69, 71, 72 }, 48, 11025), 11025, key, camelot);
    EXPECT_EQ (key, "C maj");
    EXPECT_EQ (camelot, "8B");

    key = camelot = {};
    // A harmonic minor, its G# makes it minor rather than C major
    analysis::key (scale ({ 57, 59, 60, 62, 64, 65, 68, 69 }, 45, 11025), 11025, key, camelot);
    EXPECT_EQ (key, "A min");
    EXPECT_EQ (camelot, "8A");
}

TEST (Key, OtherRates)
{
    for (double rate : { 12000.0, 8000.0, 16000.0 })
    {
        juce::String key, camelot;
        analysis::key (test::chord ({ 62, 66, 69 }, 4.0, rate), rate, key, camelot);
        EXPECT_EQ (key, "D maj") << rate;
        EXPECT_EQ (camelot, "10B") << rate;
    }
}

TEST (Key, ClassesCoverFiftyFiveTo1760HzInclusive)
{
    // Each tone sits on a bin just outside the range, so its own bin adds
    // nothing; its Hann window spills half its magnitude into the bin next
    // door, which lies exactly on the edge (an A) and must count.
    struct Case { double rate; int toneBin; };
    const Case cases[] = {
        { 14080.0, 15 },   // 3.4375 Hz bins: 51.6 Hz tone, 55 Hz edge at bin 16
        { 225280.0, 33 },  // 55 Hz bins: 1815 Hz tone, 1760 Hz edge at bin 32
    };
    for (const auto& c : cases)
    {
        const double hz = c.toneBin * c.rate / 4096.0;
        std::vector<float> mono ((std::size_t) (4 * 4096 + 2048));
        for (std::size_t i = 0; i < mono.size(); ++i)
            mono[i] = (float) (0.3 * std::sin (test::kTwoPi * hz * (double) i / c.rate));
        juce::String key, camelot;
        analysis::key (mono, c.rate, key, camelot);
        EXPECT_EQ (key, "A maj") << hz << " Hz";
        EXPECT_EQ (camelot, "11B") << hz << " Hz";
    }
}

TEST (Key, NoKeyLeavesTheTextsAlone)
{
    const std::vector<std::vector<float>> signals {
        std::vector<float> (20000, 0.0f),  // silence: every correlation -1
        std::vector<float> (4095, 0.3f),   // too short for one frame
        {},
    };
    for (const auto& s : signals)
    {
        juce::String key = "keep", camelot = "me";
        analysis::key (s, 11025, key, camelot);
        EXPECT_EQ (key, "keep");
        EXPECT_EQ (camelot, "me");
    }

    juce::String key = "keep", camelot = "me";
    auto broken = test::chord ({ 60, 64, 67 }, 4.0, 11025);
    broken[5000] = std::numeric_limits<float>::quiet_NaN();
    analysis::key (broken, 11025, key, camelot);
    EXPECT_EQ (key, "keep");
    analysis::key (test::chord ({ 60, 64, 67 }, 4.0, 11025), 0.0, key, camelot);
    EXPECT_EQ (key, "keep");
}

} // namespace
} // namespace corandel
