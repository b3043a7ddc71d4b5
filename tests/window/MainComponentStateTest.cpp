// The saved state: the "set" object read back as outside input, a save and
// restore round trip without a sound card, and the first run.

#include "WindowTestSupport.h"

#include "library/LibraryFiles.h"
#include "window/DigWindow.h"
#include "window/UiState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corandel
{
namespace
{

using test::MainWindowTest;

// What one reading of a "set" text gives: whether the text was usable, and the decks' saved
// tracks. The mixer values are not in here, because they go straight into the caller's
// MixerParams.
struct Read
{
    bool ok = false;
    UiState::Decks decks;
};

// Reads into a mixer the caller supplies, so what it held before matters: tests disturb it first
// to tell a restored default from a value that was left alone.
Read readInto (MixerParams& m, const juce::String& text)
{
    Read r;
    r.ok = UiState::read (text, m, r.decks);
    return r;
}

// Every field away from its default, so that a restore visibly sets each.
void disturb (MixerParams& m)
{
    // The numbers lie inside the controls' ranges, so a write and read back returns them
    // unclamped.
    for (auto& c : m.channels)
    {
        c.trim = 5;
        c.hi = c.mid = c.low = 0.1f;
        c.filter = 0.3f;
        c.fader = 0.2f;
        c.autoGain = false;
        c.side = 1;
        c.fx = 0.9f;
        c.on = false;
    }
    m.xfader = 0.9f;
    m.fxType = 2;
    m.sharp = true;
    m.mixerType = 1;
    m.drive = 0.9f;
    m.master = 0.1f;
    m.phonesMix = 0.6f;
    m.phones = 0.2f;
    m.split = true;
}

// Checks one channel, counted from 0, against the values of a new mixer. The side is the default
// that differs by channel: -1, 1, 0, 0.
void expectDefaults (const MixerParams& m, int channel)
{
    const auto& c = m.channels[channel];
    EXPECT_EQ (c.trim.load(), 0.0f);
    EXPECT_EQ (c.hi.load(), 0.5f);
    EXPECT_EQ (c.mid.load(), 0.5f);
    EXPECT_EQ (c.low.load(), 0.5f);
    EXPECT_EQ (c.filter.load(), 0.0f);
    EXPECT_EQ (c.fader.load(), 1.0f);
    EXPECT_TRUE (c.autoGain.load());
    constexpr int sides[4] = { -1, 1, 0, 0 };
    EXPECT_EQ (c.side.load(), sides[channel]);
    EXPECT_EQ (c.fx.load(), 0.0f);
    EXPECT_TRUE (c.on.load());
}

// One stored value and what it restores as: clamped to its control's range,
// non-finite or of another type its default.
TEST (UiStateRead, EveryValueIsClampedOrDefaulted)
{
    struct Case
    {
        const char* json;             // inside the "set" object
        // Returns double so that float, int and bool fields fit in one table; a flag reads as 0 or
        // 1.
        std::function<double (const MixerParams&)> field;
        double expected;
    };
    using P = const MixerParams&;
    // A finite number is clamped however large it is: 1e300 gives phones 1.0 and fxType 3. 1e999
    // is too large for a double and becomes infinite, so it gives the default 0.7, as a text or a
    // flag does. Whole-number fields need the clamp before the conversion, since turning 1e300
    // into an int is undefined in C++. The row with both on and autoGain expects a sum of 0, which
    // needs both flags off.
    const Case cases[] = {
        { R"("phones": 50)", [] (P m) { return m.phones.load(); }, 1.0 },
        { R"("phones": -2)", [] (P m) { return m.phones.load(); }, 0.0 },
        { R"("phones": 1e300)", [] (P m) { return m.phones.load(); }, 1.0 },
        { R"("phones": 1e999)", [] (P m) { return m.phones.load(); }, 0.7 },   // infinite: default
        { R"("phones": "loud")", [] (P m) { return m.phones.load(); }, 0.7 },
        { R"("phones": true)", [] (P m) { return m.phones.load(); }, 0.7 },
        { R"("master": 3)", [] (P m) { return m.master.load(); }, 1.0 },
        { R"("phonesMix": -1)", [] (P m) { return m.phonesMix.load(); }, 0.0 },
        { R"("xfader": 1.5)", [] (P m) { return m.xfader.load(); }, 1.0 },
        { R"("drive": 1.5)", [] (P m) { return m.drive.load(); }, 1.0 },
        { R"("fxType": 7)", [] (P m) { return m.fxType.load(); }, 3 },
        { R"("fxType": 1e300)", [] (P m) { return m.fxType.load(); }, 3 },
        { R"("fxType": -1e300)", [] (P m) { return m.fxType.load(); }, 0 },
        { R"("mixerType": -1)", [] (P m) { return m.mixerType.load(); }, 0 },
        { R"("mixerType": 2)", [] (P m) { return m.mixerType.load(); }, 2 },
        { R"("sharp": 1)", [] (P m) { return m.sharp.load(); }, 0 },            // not a flag: default
        { R"("split": true)", [] (P m) { return m.split.load(); }, 1 },
        { R"("ch1": {"side": 5})", [] (P m) { return m.channels[0].side.load(); }, 1 },
        { R"("ch2": {"side": -3})", [] (P m) { return m.channels[1].side.load(); }, -1 },
        { R"("ch3": {"side": 1e300})", [] (P m) { return m.channels[2].side.load(); }, 1 },
        { R"("ch1": {"trim": 40})", [] (P m) { return m.channels[0].trim.load(); }, 12 },
        { R"("ch1": {"trim": -1e300})", [] (P m) { return m.channels[0].trim.load(); }, -12 },
        { R"("ch1": {"hi": 9})", [] (P m) { return m.channels[0].hi.load(); }, 1 },
        { R"("ch1": {"mid": -9})", [] (P m) { return m.channels[0].mid.load(); }, 0 },
        { R"("ch1": {"low": 1e999})", [] (P m) { return m.channels[0].low.load(); }, 0.5 },
        { R"("ch4": {"filter": -4})", [] (P m) { return m.channels[3].filter.load(); }, -1 },
        { R"("ch4": {"fader": 2})", [] (P m) { return m.channels[3].fader.load(); }, 1 },
        { R"("ch4": {"fx": 50})", [] (P m) { return m.channels[3].fx.load(); }, 1 },
        { R"("ch4": {"on": false, "autoGain": false})", [] (P m) { return m.channels[3].on.load() + m.channels[3].autoGain.load(); }, 0 },
        { R"("ch4": {"on": "no"})", [] (P m) { return m.channels[3].on.load(); }, 1 },
        { R"("ch2": 7)", [] (P m) { return m.channels[1].fader.load(); }, 1 },   // not an object: defaults
    };
    for (const auto& c : cases)
    {
        // A new mixer for each case, so that no value is left over from the case before.
        MixerParams m;
        disturb (m);
        // Wraps the fragment in braces, so that "phones": 50 becomes a whole object with one
        // member.
        const auto r = readInto (m, juce::String ("{") + c.json + "}");
        ASSERT_TRUE (r.ok) << c.json;
        // The tolerance covers float storage: 0.7f read as a double is about 1e-8 away from 0.7.
        EXPECT_NEAR (c.field (m), c.expected, 1e-6) << c.json;
        EXPECT_TRUE (std::isfinite (m.phones.load()) && std::isfinite (m.channels[0].low.load())) << c.json;
    }
}

TEST (UiStateRead, MissingChannelsAndDecks)
{
    MixerParams m;
    disturb (m);
    // The four decks stand for four states: complete, a file without place or key lock, a relative
    // path, and a number where the path belongs together with a negative place.
    const auto r = readInto (m, R"({"ch1": {"trim": 3, "hi": 0.25},
                                    "deck1": "/music/one.wav", "deck1at": 61.5, "deck1key": true,
                                    "deck2": "/music/two.wav",
                                    "deck3": "relative/three.wav", "deck3at": 5,
                                    "deck4": 12, "deck4at": -20})");
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (m.channels[0].trim.load(), 3.0f);
    EXPECT_EQ (m.channels[0].hi.load(), 0.25f);
    EXPECT_EQ (m.channels[0].mid.load(), 0.5f);   // missing inside a channel: its default
    for (int c = 1; c < 4; ++c)
        expectDefaults (m, c);                    // a missing channel: every default
    // Top-level values missing from the text go to their defaults too, and don't keep what disturb
    // set.
    EXPECT_EQ (m.xfader.load(), 0.5f);
    EXPECT_EQ (m.drive.load(), 0.35f);
    EXPECT_FALSE (m.split.load());

    EXPECT_EQ (r.decks[0].file, juce::File ("/music/one.wav"));
    EXPECT_EQ (r.decks[0].at, 61.5);
    EXPECT_TRUE (r.decks[0].keyLock);
    EXPECT_EQ (r.decks[1].file, juce::File ("/music/two.wav"));
    EXPECT_EQ (r.decks[1].at, 0.0);               // no "at": the start, not the cue
    EXPECT_FALSE (r.decks[1].keyLock);
    EXPECT_EQ (r.decks[2].file, juce::File());    // a relative path names nothing
    EXPECT_EQ (r.decks[3].file, juce::File());    // not a text
    // The saved -20 comes back as the start, so a place before the track never reaches a deck.
    EXPECT_EQ (r.decks[3].at, 0.0);
}

TEST (UiStateRead, NotAnObjectRestoresNothing)
{
    // These are an empty text, valid JSON that is no object, an object cut off before its end, and
    // one whose integer has 22 digits, more than 64 bits can hold. That last text is refused as a
    // whole.
    for (const char* text : { "", "[1, 2]", "42", "\"set\"", "{\"phones\": 0.2", "null",
                              "{\"phones\": 0.2, \"master\": 1234567890123456789012}" })
    {
        MixerParams m;
        disturb (m);
        const auto r = readInto (m, text);
        EXPECT_FALSE (r.ok) << text;
        // These are still the values disturb set. A refused text doesn't even reset the mixer to
        // its defaults, unlike an object with members missing.
        EXPECT_EQ (m.phones.load(), 0.2f) << text;
        EXPECT_EQ (m.channels[2].trim.load(), 5.0f) << text;
    }
}

TEST (UiStateWrite, KeysInTheirOrderAndReadBackAlike)
{
    MixerParams m;
    disturb (m);
    // Sets this channel apart from the others, which all have side 1, so that values swapped
    // between channels would show.
    m.channels[2].side = -1;
    UiState::Decks decks;
    // Deck 2 has all three parts: key lock, file and place. Deck 4 below gets a key lock without a
    // file, which must survive as well.
    decks[1] = { true, juce::File ("/music/two.wav"), 42.25 };
    decks[3].keyLock = true;
    const auto text = UiState::write (m, decks);

    // Parsed with JUCE and not with UiState::read, because the test needs the names in the order
    // they were written, and a JUCE object keeps that order.
    const auto set = juce::JSON::parse (text);
    ASSERT_TRUE (set.isObject());
    juce::StringArray keys;
    for (const auto& p : set.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // Each deck writes its key lock, but only deck 2 has a file, so only it has "deck2" and
    // "deck2at".
    EXPECT_EQ (keys.joinIntoString (" "), "ch1 deck1key ch2 deck2key deck2 deck2at ch3 deck3key ch4 deck4key "
                                          "xfader fxType sharp mixerType drive master phonesMix phones split");
    EXPECT_TRUE (text.containsChar ('\n'));

    // This mixer starts from its defaults, so the disturbed values below can only have come from
    // the text.
    MixerParams back;
    const auto r = readInto (back, text);
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (back.channels[2].side.load(), -1);
    EXPECT_EQ (back.channels[0].fader.load(), 0.2f);
    EXPECT_FALSE (back.channels[3].on.load());
    EXPECT_EQ (back.phones.load(), 0.2f);
    EXPECT_EQ (back.mixerType.load(), 1);
    EXPECT_TRUE (back.split.load());
    EXPECT_EQ (r.decks[1].file, juce::File ("/music/two.wav"));
    EXPECT_EQ (r.decks[1].at, 42.25);
    EXPECT_TRUE (r.decks[3].keyLock);
    EXPECT_EQ (r.decks[3].file, juce::File());
}

// JSON has no NaN: a NaN or infinite value is written as null and comes
// back as its default; a hand-written NaN makes the text unusable.
TEST (UiStateWrite, NonFiniteValuesComeBackAsDefaults)
{
    MixerParams m;
    m.phones = std::numeric_limits<float>::quiet_NaN();
    m.channels[1].trim = std::numeric_limits<float>::infinity();
    m.drive = -std::numeric_limits<float>::infinity();
    UiState::Decks decks;
    // The place is NaN while the file is valid: the deck must keep its file and lose only the
    // place.
    decks[0] = { false, juce::File ("/music/one.wav"), std::numeric_limits<double>::quiet_NaN() };
    const auto text = UiState::write (m, decks);
    EXPECT_TRUE (text.contains ("null"));

    MixerParams back;
    // Disturbed first, so that a default found afterwards was set by the read and not simply left
    // there.
    disturb (back);
    const auto r = readInto (back, text);
    ASSERT_TRUE (r.ok);
    // NaN was written as null, null is no number, and so phones falls back to 0.7.
    EXPECT_EQ (back.phones.load(), 0.7f);
    EXPECT_EQ (back.channels[1].trim.load(), 0.0f);
    EXPECT_EQ (back.drive.load(), 0.35f);
    EXPECT_EQ (r.decks[0].at, 0.0);

    EXPECT_FALSE (readInto (back, R"({"phones": NaN})").ok);
}

// Runs whole windows on a settings file, to see what restoreState sends to the engine and what
// saveState leaves behind. Most tests render no audio, so the commands stay queued and can be
// taken out and checked.
class SavedStateTest : public MainWindowTest
{
protected:
    // The key-lock commands the restore sent, deck by deck (-1: none).
    std::array<int, 4> keyLocksSent()
    {
        // Taking the commands empties the queue, and commands of other kinds are dropped here.
        // Seeks that a test wants to see must therefore be sent after this call or be collected in
        // the same pass.
        std::array<int, 4> locks { -1, -1, -1, -1 };
        for (const auto& c : test::takeCommands (engine))
            if (c.kind == Cmd::keyLock)
                locks[(size_t) c.deck] = (int) c.value;
        return locks;
    }

    juce::File track (const char* name)
    {
        const auto file = support.music.getChildFile (name);
        // Three seconds long, so the places 1.5 and 2.25 used below lie inside the track.
        test::writeBeatWav (file, 3.0);
        return file;
    }
};

TEST_F (SavedStateTest, FirstRunHasTheDefaults)
{
    auto& m = open();
    EXPECT_EQ (m.deckCount, 2);
    EXPECT_EQ (m.laneHeights[0], 64);
    EXPECT_EQ (m.laneHeights[1], 56);
    EXPECT_EQ (look::skinIndex(), 0);
    EXPECT_FALSE (m.sideBrowsers);
    // Drops whatever opening the window sent, so that the later check sees the restore alone.
    test::takeCommands (engine);
    m.restoreState();
    // DIG is opened through the message queue, so the queue has to be delivered before a missing
    // window proves anything.
    test::deliverQueuedMessages();
    EXPECT_EQ (m.digWindow, nullptr);
    EXPECT_EQ (keyLocksSent(), (std::array<int, 4> { -1, -1, -1, -1 }));   // no "set": no command
    expectDefaults (engine.params, 0);
    expectDefaults (engine.params, 3);
    EXPECT_EQ (engine.params.phones.load(), 0.7f);
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ (engine.trackOf (d), nullptr);
}

// A restore: the mixer clamped at once, a key-lock command for every deck,
// the saved tracks loaded at their places; missing files and folders skipped.
TEST_F (SavedStateTest, RestoreFromAJsonText)
{
    const auto one = track ("One.wav"), two = track ("Two.wav");
    // Named like a track, so only its being a folder can rule it out.
    const auto folder = support.music.getChildFile ("a folder.wav");
    folder.createDirectory();
    settings->setValue ("set", "{\"phones\": 50, \"ch1\": {\"fader\": 0.25},"
                               "\"deck1\": \"" + one.getFullPathName() + "\", \"deck1at\": 1.5, \"deck1key\": true,"
                               "\"deck2\": \"" + two.getFullPathName() + "\","
                               "\"deck3\": \"" + support.music.getChildFile ("gone.wav").getFullPathName() + "\","
                               "\"deck4\": \"" + folder.getFullPathName() + "\", \"deck4key\": false}");
    auto& m = open();
    test::takeCommands (engine);
    m.restoreState();
    // The mixer values are checked before messages are pumped: they don't wait for the tracks to
    // decode.
    EXPECT_EQ (engine.params.phones.load(), 1.0f);
    EXPECT_EQ (engine.params.channels[0].fader.load(), 0.25f);
    EXPECT_EQ (m.decks[0]->loading, "One");
    EXPECT_EQ (m.decks[1]->loading, "Two");
    EXPECT_EQ (m.decks[2]->loading, "");
    // Only deck 1 was saved with key lock on. Decks 2 and 3 have no entry and deck 4 says false,
    // and all three get a 0.
    EXPECT_EQ (keyLocksSent(), (std::array<int, 4> { 1, 0, 0, 0 }));   // off is sent too

    ASSERT_TRUE (test::pumpUntil ([&] { return engine.trackOf (0) != nullptr && engine.trackOf (1) != nullptr; }));
    EXPECT_EQ (engine.trackOf (0)->file, one);
    EXPECT_EQ (engine.trackOf (1)->file, two);
    EXPECT_EQ (engine.trackOf (2), nullptr);
    EXPECT_EQ (engine.trackOf (3), nullptr);
    EXPECT_EQ (m.decks[0]->loading, "");
    // Gathered after both tracks have arrived, because each seek belongs to the completion of its
    // load. Deck 2 has no saved place and is sent to 0.0.
    std::vector<std::pair<int, double>> seeks;
    for (const auto& c : test::takeCommands (engine))
        if (c.kind == Cmd::seek)
            seeks.emplace_back (c.deck, c.value);
    std::sort (seeks.begin(), seeks.end());   // two loader threads: either may finish first
    EXPECT_EQ (seeks, (std::vector<std::pair<int, double>> { { 0, 1.5 }, { 1, 0.0 } }));
    EXPECT_FALSE (m.status.startsWith ("loaded")) << m.status;   // a restore says nothing
}

// A restore load gives way to the DJ: a deck that plays, or got a track of
// its own, while the saved one decoded keeps what it has.
TEST_F (SavedStateTest, RestoreLoadSkipsADeckThatMovedOn)
{
    const auto one = track ("One.wav"), two = track ("Two.wav");
    settings->setValue ("set", "{\"deck1\": \"" + one.getFullPathName() + "\", \"deck2\": \""
                                   + two.getFullPathName() + "\"}");
    auto& m = open();
    m.restoreState();
    // Set by hand in place of playing. No block is rendered here, so nothing publishes over it.
    engine.decks[0].status.audible = true;
    const auto own = track ("Own.wav");
    // Becomes the newest load of the second deck while the restore's own may still be decoding, so
    // Own must win whichever finishes first.
    m.loadTrack (own, 1, true, -1.0);
    ASSERT_TRUE (test::pumpUntil ([&] { return engine.trackOf (1) != nullptr; }));
    // The dropped restore load must still clear its loading text, or the deck would seem to load
    // for ever.
    ASSERT_TRUE (test::pumpUntil ([&] { return m.decks[0]->loading.isEmpty(); }));
    // Gives a late answer from the restore time to arrive, so that the checks below would catch it
    // replacing something.
    test::pumpFor (200);
    EXPECT_EQ (engine.trackOf (0), nullptr);
    EXPECT_EQ (engine.trackOf (1)->file, own);
    EXPECT_TRUE (m.status.startsWith ("deck 2:")) << m.status;   // the DJ's load speaks, the restore does not
}

// One window saves and another, with a new engine, restores from a rereading of the file, so
// settings that come back must have reached the disk.
TEST_F (SavedStateTest, SaveAndRestoreRoundTripWithoutADevice)
{
    const auto one = track ("One.wav");
    {
        auto& m = open();
        disturb (engine.params);
        std::shared_ptr<const Track> loaded;   // through the library, so its analysis cache exists
        library.load (one, [&] (std::shared_ptr<const Track> t, TrackMemory, juce::String) { loaded = t; });
        ASSERT_TRUE (test::pumpUntil ([&] { return loaded != nullptr; }));
        // Loaded with an empty memory, so the cue points found on disk later can only be those set
        // below.
        engine.load (0, loaded, {});
        juce::AudioBuffer<float> out (4, 512);   // the audio thread's install, then what it publishes
        engine.process (out.getArrayOfWritePointers(), 4, 512);
        auto& s = engine.decks[0].status;
        // Set after the block, since rendering publishes the status and would overwrite these
        // values.
        s.position = 2.25;
        s.keyLock = true;
        s.cue = 1.0;
        s.hot[3] = 2.0;
        // Key lock on a deck without a track: it has to be saved all the same.
        engine.decks[2].status.keyLock = true;
        library.folders = { "/music/x", "/music/y" };
        m.saveState();
        main = nullptr;
    }
    library.flushWrites();   // the cue points go to disk on the writer thread
    const auto stored = libfiles::storedMemory (one);   // the deck's cue points, stored with the file
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->cue, 1.0);
    EXPECT_EQ (stored->hot[3], 2.0);

    // read back from the file on disk, into a fresh engine
    auto options = juce::PropertiesFile::Options();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile reread (settingsFile(), options);
    // The folders are kept as one text, with a line break between them.
    EXPECT_EQ (reread.getValue ("folders"), "/music/x\n/music/y");
    EXPECT_FALSE (reread.containsKey ("digOpen"));   // DIG was never made
    // A new engine starts with default mixer values, so none of the disturbed ones can be left
    // over from the first window.
    Engine fresh;
    Router freshRouter { fresh };
    MainComponent again (fresh, library, freshRouter, devices, reread);
    again.restoreState();
    EXPECT_EQ (fresh.params.channels[1].trim.load(), 5.0f);
    EXPECT_EQ (fresh.params.channels[3].side.load(), 1);
    EXPECT_EQ (fresh.params.phones.load(), 0.2f);
    EXPECT_EQ (fresh.params.mixerType.load(), 1);
    EXPECT_TRUE (fresh.params.split.load());
    std::array<int, 4> locks { -1, -1, -1, -1 };
    std::vector<std::pair<int, double>> seeks;
    // The commands are taken only once the track is there, so one pass finds both the key locks
    // from the start of the restore and the seek from the end of the load.
    ASSERT_TRUE (test::pumpUntil ([&] { return fresh.trackOf (0) != nullptr; }));
    for (const auto& c : test::takeCommands (fresh))
    {
        if (c.kind == Cmd::keyLock)
            locks[(size_t) c.deck] = (int) c.value;
        if (c.kind == Cmd::seek)
            seeks.emplace_back (c.deck, c.value);
    }
    EXPECT_EQ (locks, (std::array<int, 4> { 1, 0, 1, 0 }));
    // The deck returns to the saved place 2.25 and not to the cue at 1.0, and decks without a
    // track get no seek.
    EXPECT_EQ (seeks, (std::vector<std::pair<int, double>> { { 0, 2.25 } }));
    EXPECT_EQ (fresh.trackOf (0)->file, one);
}

// "set" unusable: the mixer keeps its defaults, but a saved open DIG still opens.
TEST_F (SavedStateTest, DigOpensAlsoWhenSetIsNotAnObject)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Valid JSON but an array, so the mixer part has nothing to restore. The restore must still go
    // on to the DIG setting.
    settings->setValue ("set", "[\"not\", \"an object\"]");
    settings->setValue ("digOpen", true);
    auto& m = open();
    m.restoreState();
    EXPECT_EQ (m.digWindow, nullptr);   // from the message queue, after start-up
    test::deliverQueuedMessages();
    ASSERT_NE (m.digWindow, nullptr);
    EXPECT_TRUE (m.digWindow->isVisible());
    EXPECT_EQ (engine.params.phones.load(), 0.7f);
    // An unusable "set" sends no key-lock command, just as on the first run.
    EXPECT_EQ (keyLocksSent(), (std::array<int, 4> { -1, -1, -1, -1 }));

    m.saveState();
    EXPECT_TRUE (settings->getBoolValue ("digOpen"));
    EXPECT_TRUE (settings->getValue ("digWindow").isNotEmpty());
    // Hiding DIG and saving again turns the stored flag off: each save writes whether the window
    // is open at that moment.
    m.showDig (false);
    m.saveState();
    EXPECT_FALSE (settings->getBoolValue ("digOpen"));
}

} // namespace
} // namespace corandel
