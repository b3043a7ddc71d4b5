/*
 * Checks how InsertFx hosts the suite engines, and the adapter that gives them a common interface.
 * The slot takes single samples, collects 32 of them, runs the engine on the block and plays the
 * result during the next 32 calls, mixed with a dry signal delayed by the same amount. Most slot
 * tests replace the engine with a probe that counts its blocks and keeps the last controls. The
 * adapter tests wrap a small engine of their own to follow parameters, tempo and beat position.
 * The last tests look at the factory and the parameter tables.
 */
#include "fx/FxProbe.h"
#include "fx/InsertFx.h"
#include "fx/SuiteWrapped.h"
#include "fx/kivo/KivoEngine.h"
#include "fx/quisparo/QuisparoEngine.h"
#include "fx/tolveria/TolveriaEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using corandel::test::installProbe;
using corandel::test::ProbeSuite;
using tarn::InsertFx;

namespace
{
float inputAt (int i)
{
    // The offset makes the first sample 0.25 and not 0, so an untouched input can be told from the
    // silence of an empty block.
    return 0.25f + 0.5f * (float) std::sin (0.07 * i);
}

struct Pair
{
    float l, r;
};

std::vector<Pair> runSuite (InsertFx& slot, int type, int samples, float amount, int offset = 0,
                            double samplesPerBeat = 24000, float a = 0.5f, float b = 0.5f, float c = 0.5f)
{
    std::vector<Pair> out;
    for (int i = 0; i < samples; ++i)
    {
        // The right channel differs from the left in sign and size, so swapped or merged channels
        // would show.
        float l = inputAt (offset + i), r = -0.5f * inputAt (offset + i);
        slot.process (l, r, type, a, b, amount, samplesPerBeat, c);
        out.push_back ({ l, r });
    }
    return out;
}
} // namespace

TEST (SuiteBlock, EveryPlaceRunsBehindA32SampleDelay)
{
    for (int type : { tarn::kSuiteKivo, tarn::kSuiteTolveria, tarn::kSuiteQuisparo })
    {
        InsertFx slot;
        slot.prepare (48000);
        slot.ensureTimeEffects (type);
        // The three suite types are consecutive from 25, so type - 25 is the engine's place in the
        // slot.
        ASSERT_NE (slot.suiteViews[(size_t) (type - 25)].load(), nullptr);
        installProbe (slot, type - 25)->gain = 1.0f; // an engine that passes its block through

        const auto out = runSuite (slot, type, 200, 0.8f);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (out[(size_t) i].l, 0.0f) << "type " << type << " sample " << i;
        // so only the delay is heard
        for (int i = 32; i < 200; ++i)
        {
            ASSERT_FLOAT_EQ (out[(size_t) i].l, inputAt (i - 32)) << "type " << type << " sample " << i;
            ASSERT_FLOAT_EQ (out[(size_t) i].r, -0.5f * inputAt (i - 32));
        }
    }
}

TEST (SuiteBlock, WetAndDryComeOutAlignedAndMixedByAmount)
{
    InsertFx slot;
    slot.prepare (48000);
    auto* probe = installProbe (slot, 1);
    const float amount = 0.3f;
    const auto out = runSuite (slot, tarn::kSuiteTolveria, 320, amount);
    for (int i = 32; i < 320; ++i)
    {
        const float dry = inputAt (i - 32);
        // Left at its default gain the probe inverts its block, so the result is dry * (1 - 2 *
        // 0.3) = 0.4 * dry. A dry path without the same delay would not cancel like this.
        ASSERT_FLOAT_EQ (out[(size_t) i].l, dry + (-dry - dry) * amount) << i;
    }
    // 320 / 32 = 10, with nothing left over.
    EXPECT_EQ (probe->blocks, 10);
}

TEST (SuiteBlock, EngineRunsOncePer32CallsWithTheLastControls)
{
    InsertFx slot;
    slot.prepare (48000);
    auto* probe = installProbe (slot, 2);
    for (int i = 0; i < 31; ++i)
    {
        float l = 0.1f, r = 0.1f;
        // These controls differ from those of the 32nd call, so the values the probe sees show
        // which call they came from.
        slot.process (l, r, tarn::kSuiteQuisparo, 0.9f, 0.9f, 1.0f, 24000, 0.9f);
    }
    EXPECT_EQ (probe->blocks, 0);
    float l = 0.1f, r = 0.1f;
    slot.process (l, r, tarn::kSuiteQuisparo, 0.2f, 0.3f, 1.0f, 22500, 0.4f);
    EXPECT_EQ (probe->blocks, 1);
    EXPECT_FLOAT_EQ (probe->lastA, 0.2f);
    EXPECT_FLOAT_EQ (probe->lastB, 0.3f);
    EXPECT_FLOAT_EQ (probe->lastC, 0.4f);
    // 48000 * 60 / 22500 = 128.
    EXPECT_DOUBLE_EQ (probe->lastBpm, 128.0); // the beat length turned back into a tempo
    EXPECT_EQ (slot.blockPos, 0);
}

TEST (SuiteBlock, ZeroAmountLeavesTheEngineWaiting)
{
    InsertFx slot;
    slot.prepare (48000);
    auto* probe = installProbe (slot, 0);
    // 40 samples are one full block and 8 samples of the next, so the pause begins at block
    // position 8.
    runSuite (slot, tarn::kSuiteKivo, 40, 1.0f);
    EXPECT_EQ (probe->blocks, 1);
    const int pos = slot.blockPos;

    const auto idle = runSuite (slot, tarn::kSuiteKivo, 500, 0.0f, 40);
    for (size_t i = 0; i < idle.size(); ++i)
        ASSERT_EQ (idle[i].l, inputAt (40 + (int) i)); // dry, and without the delay
    EXPECT_EQ (probe->blocks, 1);
    EXPECT_EQ (slot.blockPos, pos);

    // resuming: the next outputs are what the block still held from before the pause
    const auto back = runSuite (slot, tarn::kSuiteKivo, 32, 1.0f, 1000);
    // The first 24 outputs are the rest of block one, inputs 8 to 31. The last 8 are inputs 32 to
    // 39, which were collected before the pause and processed once 24 new samples had filled their
    // block.
    for (int i = 0; i < 32; ++i)
        ASSERT_FLOAT_EQ (back[(size_t) i].l, -inputAt (8 + i)) << i;
}

TEST (SuiteBlock, ResetEmptiesTheBlockButKeepsTheEngine)
{
    InsertFx slot;
    slot.prepare (48000);
    auto* probe = installProbe (slot, 0);
    // 100 is 3 * 32 + 4, so the reset comes in the middle of a block. The full 32 silent samples
    // afterwards show that the position went back to 0 as well.
    runSuite (slot, tarn::kSuiteKivo, 100, 1.0f);
    slot.reset();
    const auto out = runSuite (slot, tarn::kSuiteKivo, 64, 1.0f, 100);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (out[(size_t) i].l, 0.0f);
    for (int i = 32; i < 64; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i].l, -inputAt (100 + i - 32));
    // The slot's reset does not call the engine's own reset.
    EXPECT_EQ (probe->resets, 0);
}

TEST (SuiteBlock, MissingEngineOrUnpreparedSlotPassesUntouched)
{
    InsertFx slot;
    const auto unprepared = runSuite (slot, tarn::kSuiteKivo, 40, 1.0f);
    EXPECT_EQ (unprepared[0].l, inputAt (0));

    slot.prepare (48000); // no engines made
    const auto out = runSuite (slot, tarn::kSuiteTolveria, 40, 1.0f);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ (out[(size_t) i].l, inputAt (i));

    // None of these is one of the three suite types; 28 is the first number after them.
    for (int type : { 0, 9, 28, 99, -5 })
    {
        float l = 0.4f, r = 0.4f;
        slot.process (l, r, type, 1, 1, 1, 24000, 1);
        EXPECT_EQ (l, 0.4f) << type;
    }
}

TEST (SuiteBlock, EnginesAreMadeOnceAndPreparedAgainWithTheSlot)
{
    InsertFx slot;
    slot.prepare (48000);
    auto* probe = installProbe (slot, 1);
    slot.ensureTimeEffects (tarn::kSuiteTolveria); // the place is filled: left alone
    // suites owns the engine, and suiteViews holds an atomic pointer to the same object. Both have
    // to agree, also after a repeated call.
    EXPECT_EQ (slot.suites[1].get(), probe);
    slot.ensureTimeEffects (tarn::kCrusher);
    slot.ensureTimeEffects (tarn::kStutter);
    // Other effect types must not put an engine in a suite place.
    EXPECT_EQ (slot.suites[3], nullptr);

    slot.ensureTimeEffects (tarn::kSuiteKivo);
    auto* kivo = slot.suites[0].get();
    ASSERT_NE (kivo, nullptr);
    slot.ensureTimeEffects (tarn::kSuiteKivo);
    EXPECT_EQ (slot.suites[0].get(), kivo);
    EXPECT_EQ (slot.suiteViews[0].load(), kivo);

    slot.prepare (44100);
    // The probe was installed after the first prepare, so this counts the second one alone. The
    // slot prepares the engines it has again and does not replace them, so pointers to them stay
    // valid.
    EXPECT_EQ (probe->prepares, 1);
    EXPECT_EQ (probe->preparedRate, 44100);
    EXPECT_EQ (probe->blockSize, 32);
    EXPECT_EQ (slot.suites[0].get(), kivo);

    slot.prepare (-1); // a broken rate counts as 44100
    EXPECT_EQ (slot.sampleRate, 44100);
    EXPECT_EQ (probe->preparedRate, 44100);
}

// ---- the adapter ------------------------------------------------------------------

namespace
{
struct ProbeTransport
{
    double bpm = 0, beat = 0;
};
using ProbeParams = std::array<float, 4>;

// Has the three methods an engine needs to be wrapped, and keeps what it was given. The transport
// type needs bpm and beat.
struct ProbeEngine
{
    void prepare (double rate, int size) { preparedRate = rate, blockSize = size; }
    void reset() { ++resets; }
    void process (const ProbeParams& params, juce::AudioBuffer<float>& buffer, const ProbeTransport& t)
    {
        ++calls;
        seen = params;
        transport = t;
        buffer.applyGain (0.5f);
    }
    double preparedRate = 0;
    int blockSize = 0, resets = 0, calls = 0;
    ProbeParams seen {};
    ProbeTransport transport;
};

using ProbeAdapter = tarn::suite::Wrapped<ProbeEngine, ProbeParams, ProbeTransport>;

ProbeAdapter makeProbeAdapter()
{
    // The mapper writes rows 1 and 2 and leaves 0 and 3 alone, so a test can see both mapped and
    // stored values. Adding b and c makes a swapped or lost control show in row 2.
    return ProbeAdapter ({ 1, 2, 3, 4 }, [] (ProbeParams& live, float a, float b, float c) {
        live[1] = a;
        live[2] = b + c;
    });
}
} // namespace

TEST (SuiteAdapter, BeatClockAndTempoClamp)
{
    auto adapter = makeProbeAdapter();
    adapter.prepare (48000, 32);
    EXPECT_EQ (adapter.engine.preparedRate, 48000);
    juce::AudioBuffer<float> block (2, 32);
    block.clear();

    adapter.process (block, 0, 0, 0, 120);
    EXPECT_EQ (adapter.engine.transport.beat, 0.0); // the first block starts at beat 0
    EXPECT_EQ (adapter.engine.transport.bpm, 120.0);
    // The engine gets the beat at the start of its block, and the clock moves on afterwards: 32 /
    // 48000 s at 2 beats per second is 1/750 beat.
    EXPECT_DOUBLE_EQ (adapter.beat, 1.0 / 750.0);

    const double before = adapter.beat;
    adapter.process (block, 0, 0, 0, 10);
    EXPECT_EQ (adapter.engine.transport.bpm, 20.0);
    // The clock advances by the clamped tempo, not the given one: at 20 bpm a beat lasts 3 s.
    EXPECT_DOUBLE_EQ (adapter.beat - before, 32.0 / (48000.0 * 3.0));
    adapter.process (block, 0, 0, 0, 500);
    EXPECT_EQ (adapter.engine.transport.bpm, 400.0);
}

TEST (SuiteAdapter, LiveValuesAreTheStoredOnesWithTheMappedRows)
{
    auto adapter = makeProbeAdapter();
    adapter.prepare (0, 32);
    EXPECT_EQ (adapter.sampleRate, 44100);
    juce::AudioBuffer<float> block (2, 32);
    block.clear();
    adapter.process (block, 0.25f, 0.5f, 0.125f, 120);
    // Row 2 is 0.5 + 0.125. Rows 0 and 3 still hold the stored 1 and 4.
    EXPECT_EQ (adapter.engine.seen, (ProbeParams { 1, 0.25f, 0.625f, 4 }));
    adapter.process (block, 0.75f, 0.0f, 0.0f, 120);
    EXPECT_EQ (adapter.engine.seen, (ProbeParams { 1, 0.75f, 0.0f, 4 }));
    // The mapper works on a copy, so the stored values survive the blocks.
    EXPECT_EQ (adapter.base, (ProbeParams { 1, 2, 3, 4 }));
}

TEST (SuiteAdapter, EmptyBlocksDoNotReachTheEngine)
{
    auto adapter = makeProbeAdapter();
    adapter.prepare (48000, 32);
    juce::AudioBuffer<float> noSamples (2, 0);
    adapter.process (noSamples, 0.5f, 0, 0, 120);
    EXPECT_EQ (adapter.engine.calls, 0);
    // No samples means no time has passed, so the beat stays where it was.
    EXPECT_EQ (adapter.beat, 0.0);
    EXPECT_EQ (adapter.live[1], 0.5f); // the mapper still ran

    juce::AudioBuffer<float> noChannels (0, 32);
    adapter.process (noChannels, 0, 0, 0, 120);
    EXPECT_EQ (adapter.engine.calls, 0);
    // Without channels there is nothing to process, but 32 samples have still gone by, so the beat
    // moves on.
    EXPECT_DOUBLE_EQ (adapter.beat, 1.0 / 750.0);
}

TEST (SuiteAdapter, FactoryMakesTheThreeEnginesFullyWet)
{
    // Places run from 0 to 2; on either side of them the factory gives a null pointer.
    EXPECT_EQ (tarn::makeSuiteFx (-1), nullptr);
    EXPECT_EQ (tarn::makeSuiteFx (3), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE (tarn::makeSuiteFx (i), nullptr) << i;

    // Stored values are the table's defaults with the mix at 1 and the engine's own dry path off.
    // The slot blends in the delayed dry signal by its amount, so dry sound from the engine would
    // be heard on top of it.
    const auto kivo = tarn::suite::storedValues<tarn::kivo::Params> (tarn::kivo::getParamSpec,
                                                                     tarn::kivo::kMix, tarn::kivo::kDryOn);
    for (int k = 0; k < tarn::kivo::kParamCount; ++k)
    {
        const float expected = k == tarn::kivo::kMix ? 1.0f
                               : k == tarn::kivo::kDryOn ? 0.0f
                                                         : tarn::kivo::getParamSpec (k).defaultValue;
        EXPECT_EQ (kivo[(size_t) k], expected) << k;
    }
    EXPECT_EQ (kivo[tarn::kivo::kDecay], 2.8f);

    const auto skelm = tarn::suite::storedValues<tarn::quisparo::Params> (
        tarn::quisparo::getParamSpec, tarn::quisparo::kMix, tarn::quisparo::kDryOn);
    EXPECT_EQ (skelm[tarn::quisparo::kMix], 1.0f);
    EXPECT_EQ (skelm[tarn::quisparo::kDryOn], 0.0f);
    EXPECT_EQ (skelm[tarn::quisparo::kEdge], 1800.0f);
}

TEST (ParamRows, BuildersAndTables)
{
    using tarn::ParamSpec;
    const auto sync = tarn::tolveria::getParamSpec (tarn::tolveria::kSync);
    EXPECT_EQ (sync.kind, ParamSpec::kChoice);
    EXPECT_EQ (sync.choices.size(), 17);
    // A choice is stored as its index, so 17 choices give a maximum of 16, and the default 8 names
    // the ninth entry.
    EXPECT_EQ (sync.max, 16.0f);
    EXPECT_EQ (sync.defaultValue, 8.0f);
    EXPECT_EQ (sync.choices[8], "1/8D");

    const auto dry = tarn::kivo::getParamSpec (tarn::kivo::kDryOn);
    EXPECT_EQ (dry.kind, ParamSpec::kToggle);
    EXPECT_EQ (dry.defaultValue, 1.0f);
    EXPECT_EQ (dry.max, 1.0f);

    // A default-made row is also what a lookup outside the table returns, so an empty id is the
    // sign of a row that does not exist.
    const ParamSpec empty;
    EXPECT_EQ (empty.kind, ParamSpec::kReal);
    EXPECT_EQ (empty.max, 1.0f);
    EXPECT_TRUE (empty.id.isEmpty());
    EXPECT_TRUE (tarn::kivo::getParamSpec (52).id.isEmpty()); // outside the table: an empty row
    EXPECT_TRUE (tarn::quisparo::getParamSpec (-1).id.isEmpty());
}
