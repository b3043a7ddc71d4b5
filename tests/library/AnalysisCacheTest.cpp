/*
 * Exercises the cache kept for each audio file: a JSON file with analysis, cue points and tags,
 * and a separate waveform file. Most tests write it through the library, or plant raw text with
 * writeJson(), and then read it back. writeMemory() and writeGrid() edit a cache that already
 * exists. The later tests turn to whole-file replacement, with a writer that fails, one that is
 * killed and two that race. The cache name depends on the audio file's path, size and modification
 * time, so that file must stay unchanged between a write and its read.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryFiles.h"

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace corandel;
using namespace corandel::test;

namespace
{
struct CacheTest : ::testing::Test
{
    TempSupport support;
    // Must come after support, because members are initialised in order of declaration and this
    // path is built from its music folder.
    juce::File audio = support.music.getChildFile ("Artist - Song.wav");

    // Plain text will do, since the cache key needs just a path, a size and a time.
    void SetUp() override { audio.replaceWithText ("not really audio"); }

    // Plants text under the name the library looks up for this audio file, which lets a test
    // supply a damaged or hand-made cache.
    void writeJson (const juce::String& text)
    {
        Library::cacheFolder().createDirectory();
        libfiles::cacheJson (audio).replaceWithText (text);
    }

    // Drops duration, title and artist for tests that look at the analysis and the cue points
    // alone.
    bool read (Analysis& a, TrackMemory& m, bool withWave = false)
    {
        double seconds = 0;
        juce::String title, artist;
        return Library::readCache (audio, a, m, seconds, title, artist, withWave);
    }

    // The heard grid differs from the grid in both values, so swapping the two would show. The
    // waveform bytes 250 and 128 lie above 127 and would come back negative if they were read as
    // signed.
    static Analysis sample()
    {
        Analysis a;
        a.bpm = 124.25;
        a.firstBeat = 0.3125;
        a.heardBpm = 124.5;
        a.heardFirst = 0.3;
        a.snap = true;
        a.key = "A min";
        a.camelot = "8A";
        a.loudness = -9.7f;
        a.autoGain = 1.3f;
        a.wave = { { 1, 2, 3 }, { 250, 128, 7 } };
        return a;
    }
};
}

TEST_F (CacheTest, WrittenCacheReadsBackEqual)
{
    TrackMemory memory;
    memory.cue = 12.5;
    memory.hot[2] = 33.25;
    Library::writeCache (audio, sample(), memory, 321.5, juce::CharPointer_UTF8 ("Caf\xc3\xa9"), "Artist");

    Analysis a;
    TrackMemory m;
    double seconds = 0;
    juce::String title, artist;
    ASSERT_TRUE (Library::readCache (audio, a, m, seconds, title, artist, true));
    const auto s = sample();
    EXPECT_EQ (a.bpm, s.bpm);
    EXPECT_EQ (a.firstBeat, s.firstBeat);
    EXPECT_EQ (a.heardBpm, s.heardBpm);
    EXPECT_EQ (a.heardFirst, s.heardFirst);
    EXPECT_TRUE (a.snap);
    EXPECT_EQ (a.key, s.key);
    EXPECT_EQ (a.camelot, s.camelot);
    EXPECT_FLOAT_EQ (a.loudness, s.loudness);
    EXPECT_FLOAT_EQ (a.autoGain, s.autoGain);
    ASSERT_EQ (a.wave.size(), 2u);
    EXPECT_EQ (a.wave[1].low, 250);
    EXPECT_EQ (a.wave[1].high, 7);
    EXPECT_EQ (m.cue, 12.5);
    EXPECT_EQ (m.hot[2], 33.25);
    EXPECT_EQ (m.hot[0], -1);
    EXPECT_EQ (seconds, 321.5);
    EXPECT_EQ (title, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    EXPECT_EQ (artist, "Artist");

    const auto text = libfiles::cacheJson (audio).loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once the CRLF pairs are gone, a remaining newline would be a bare LF.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
}

TEST_F (CacheTest, NoHeardGridIsWrittenAsTheGrid)
{
    auto a = sample();
    // 0.5 BPM is no usable tempo, so the heard pair is replaced as a whole: 124.25 and 0.3125 come
    // back, and the 9 is dropped although it could be a position.
    a.heardBpm = 0.5;
    a.heardFirst = 9;
    Library::writeCache (audio, a, {}, 1, {}, {});
    Analysis back;
    TrackMemory m;
    ASSERT_TRUE (read (back, m));
    EXPECT_EQ (back.heardBpm, a.bpm);
    EXPECT_EQ (back.heardFirst, a.firstBeat);
}

TEST_F (CacheTest, EmptyObjectGivesDefaults)
{
    // JUCE counts a top-level array as an object too: it reads as all defaults.
    for (const char* text : { "{}", "[1, 2]" })
    {
        writeJson (text);
        Analysis a;
        // Stale values are set first, so the checks prove that a successful read resets its
        // outputs. The old waveform has to go even though this read does not ask for one.
        a.bpm = 99;
        a.wave = { { 1, 1, 1 } };
        TrackMemory m;
        m.cue = 5;
        ASSERT_TRUE (read (a, m)) << text;
        EXPECT_EQ (a.bpm, 0) << text;
        EXPECT_EQ (a.firstBeat, 0) << text;
        EXPECT_EQ (a.heardBpm, 0) << text;
        EXPECT_FALSE (a.snap) << text;
        EXPECT_EQ (a.loudness, -100.0f) << text;
        EXPECT_TRUE (a.wave.empty()) << text;
        EXPECT_EQ (m.cue, 0) << text;
        for (double h : m.hot)
            EXPECT_EQ (h, -1) << text;
    }
}

TEST_F (CacheTest, CacheFileKeysComeInTheirFixedOrder)
{
    Library::writeCache (audio, sample(), {}, 1, "T", "A");
    const auto root = libfiles::parseJson (libfiles::cacheJson (audio).loadFileAsString());
    // Gives an empty list when the value is not an object, so a missing section fails the
    // comparison instead of dereferencing null.
    auto namesOf = [] (const juce::var& object)
    {
        juce::StringArray names;
        if (auto* o = object.getDynamicObject())
            for (const auto& property : o->getProperties())
                names.add (property.name.toString());
        return names;
    };
    EXPECT_EQ (namesOf (root), (juce::StringArray { "file", "analysis", "memory", "seconds", "title", "artist" }));
    EXPECT_EQ (namesOf (root["analysis"]), (juce::StringArray { "bpm", "firstBeat", "heardBpm", "heardFirst", "snap",
                                                                "key", "camelot", "loudness", "autoGain" }));
    EXPECT_EQ (namesOf (root["memory"]), (juce::StringArray { "cue", "hot" }));
    EXPECT_EQ (root["file"].toString(), audio.getFullPathName());
    // True is stored as the number 2. The reader takes 1 as false, so writing a plain 1 would lose
    // the flag.
    EXPECT_TRUE (root["analysis"]["snap"].isInt());
    EXPECT_EQ ((int) root["analysis"]["snap"], 2);
}

TEST_F (CacheTest, SnapAndHotCueReadingRules)
{
    struct Case { const char* json; bool snap; int hotFilled; };
    // Snap reads as true at 2 and 3, but not at 1 or for text. A list of three hot cues leaves
    // slots 3 to 7 at -1, and from a list of ten the first eight are kept. A "hot" or "memory" of
    // the wrong type counts as empty and does not fail the read.
    const Case cases[] = {
        { R"({"analysis":{"snap":1},"memory":{"hot":[1,2,3]}})", false, 3 },
        { R"({"analysis":{"snap":2},"memory":{"hot":[1,2,3,4,5,6,7,8,9,10]}})", true, 8 },
        { R"({"analysis":{"snap":3},"memory":{"hot":"no"}})", true, 0 },
        { R"({"analysis":{"snap":"x"},"memory":7})", false, 0 },
    };
    for (const auto& c : cases)
    {
        writeJson (c.json);
        Analysis a;
        TrackMemory m;
        ASSERT_TRUE (read (a, m)) << c.json;
        EXPECT_EQ (a.snap, c.snap) << c.json;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (m.hot[i], i < c.hotFilled ? i + 1 : -1) << c.json << " slot " << i;
    }
}

TEST_F (CacheTest, CacheTextWithAByteOrderMarkReads)
{
    Library::cacheFolder().createDirectory();
    const auto json = libfiles::cacheJson (audio);
    // The mark is written as raw bytes and the JSON appended behind it, so the parser would meet
    // three foreign bytes before the brace unless they are stripped.
    json.replaceWithData ("\xef\xbb\xbf", 3);
    json.appendText (R"({"analysis": {"bpm": 128}, "memory": {"cue": 2}})");
    Analysis a;
    TrackMemory m;
    ASSERT_TRUE (read (a, m));
    EXPECT_EQ (a.bpm, 128);
    EXPECT_EQ (m.cue, 2);

    // writeMemory edits such a file in place too.
    TrackMemory changed;
    changed.cue = 5;
    Library::writeMemory (audio, changed);
    ASSERT_TRUE (read (a, m));
    EXPECT_EQ (m.cue, 5);
    // The edit replaced the cue points and left the analysis beside them alone.
    EXPECT_EQ (a.bpm, 128);
}

TEST_F (CacheTest, HostileJsonIsRefusedOrDefaulted)
{
    const juce::String deep = juce::String::repeatedString ("[", 200000);
    const juce::String cases[] = {
        "",
        "{\"analysis\": {\"bpm\": 12",                       // truncated
        "garbage \x01\x02",
        deep,                                               // would recurse once per level
        "{\"analysis\": " + deep + "}",
    };
    for (const auto& text : cases)
    {
        writeJson (text);
        Analysis a;
        // A refused read must leave this 77 in place, unlike an accepted one, which overwrites it
        // with a default.
        a.bpm = 77;
        TrackMemory m;
        EXPECT_FALSE (read (a, m)) << text.substring (0, 40);
        EXPECT_EQ (a.bpm, 77) << "outputs untouched";
    }

    // This text is valid JSON with unusable values, so it is accepted and defaulted field by
    // field. 1e999 overflows a double to infinity and reads as 0, and so does the text "abc".
    writeJson (R"({"analysis":{"bpm":1e999,"firstBeat":"abc","key":[1,2],"loudness":{}},"seconds":-1e999})");
    Analysis a;
    TrackMemory m;
    double seconds = 5;
    juce::String title, artist;
    ASSERT_TRUE (Library::readCache (audio, a, m, seconds, title, artist, false));
    EXPECT_EQ (a.bpm, 0);
    EXPECT_EQ (a.firstBeat, 0);
    EXPECT_TRUE (std::isfinite (a.loudness));
    EXPECT_EQ (seconds, 0);
}

TEST_F (CacheTest, ValuesOutOfRangeReadAsNone)
{
    // A tempo of 1e8 or a beat at 1e16 s had the lane draw millions of lines
    // a frame; positions past a day are damage too.
    struct Case { const char* json; double bpm, first, heardBpm, heardFirst, cue, hot0, seconds; };
    // Bad positions fall back to their empty value, 0 for the cue and -1 for a hot slot, while a
    // duration of 1e20 is cut to 86400 s, one day. A bad tempo takes its first beat with it. In
    // the last row the heard tempo of 5000 is refused, so the heard grid becomes the valid 128 and
    // 0.5.
    const Case cases[] = {
        { R"({"analysis":{"bpm":1e8,"firstBeat":1e16},"memory":{"cue":1e300,"hot":[1e16,2]},"seconds":1e20})",
          0, 0, 0, 0, 0, -1, 86400 },
        { R"({"analysis":{"bpm":-120,"firstBeat":-1e16,"heardBpm":1e9,"heardFirst":-1e17},"memory":{"cue":-1e16}})",
          0, 0, 0, 0, 0, -1, 0 },
        { R"({"analysis":{"bpm":128,"firstBeat":0.5,"heardBpm":5000,"heardFirst":1e16},"memory":{"cue":12,"hot":[30]},"seconds":300})",
          128, 0.5, 128, 0.5, 12, 30, 300 },
    };
    for (const auto& c : cases)
    {
        writeJson (c.json);
        Analysis a;
        TrackMemory m;
        // Starts at -1 so that an expected 0 proves the duration was written.
        double seconds = -1;
        juce::String title, artist;
        ASSERT_TRUE (Library::readCache (audio, a, m, seconds, title, artist, false)) << c.json;
        EXPECT_EQ (a.bpm, c.bpm) << c.json;
        EXPECT_EQ (a.firstBeat, c.first) << c.json;
        EXPECT_EQ (a.heardBpm, c.heardBpm) << c.json;
        EXPECT_EQ (a.heardFirst, c.heardFirst) << c.json;
        EXPECT_EQ (m.cue, c.cue) << c.json;
        EXPECT_EQ (m.hot[0], c.hot0) << c.json;
        EXPECT_EQ (seconds, c.seconds) << c.json;
    }
}

TEST_F (CacheTest, OversizedCacheFilesAreNotRead)
{
    // Well-formed JSON, so its size, just over 2 MiB, is the reason for the refusal.
    writeJson ("{\"pad\": \"" + juce::String::repeatedString ("x", 2 << 20) + "\"}");
    Analysis a;
    TrackMemory m;
    EXPECT_FALSE (read (a, m));

    // Puts a readable JSON file back, so the next refusal must come from the waveform file.
    Library::writeCache (audio, sample(), {}, 1, {}, {});
    {
        // JUCE opens an existing file for appending, hence the rewind and truncate. The block
        // closes the stream, so all 17 MiB are on disk before the read.
        juce::FileOutputStream out (libfiles::cacheWave (audio));
        out.setPosition (0);
        out.truncate();
        std::vector<char> block (1 << 20, 1);
        for (int i = 0; i < 17; ++i)
            out.write (block.data(), block.size());
    }
    EXPECT_FALSE (read (a, m, true));
}

TEST_F (CacheTest, WaveformFileLengths)
{
    Library::writeCache (audio, sample(), {}, 1, {}, {});
    const auto wave = libfiles::cacheWave (audio);

    // A waveform point takes three bytes: seven bytes give two points, and the odd byte is
    // ignored.
    wave.replaceWithData ("\x01\x02\x03\x04\x05\x06\x07", 7);
    Analysis a;
    TrackMemory m;
    ASSERT_TRUE (read (a, m, true));
    EXPECT_EQ (a.wave.size(), 2u);

    wave.deleteFile();
    // An empty waveform file is a valid waveform without points, so the read succeeds. A missing
    // file makes it fail, as checked below.
    ASSERT_TRUE (wave.create().wasOk());
    ASSERT_TRUE (read (a, m, true));
    EXPECT_TRUE (a.wave.empty());

    auto silent = sample();
    silent.wave.clear();
    // Writing an analysis without a waveform removes the earlier file; otherwise the old points
    // would be read with the new analysis.
    Library::writeCache (audio, silent, {}, 1, {}, {});
    EXPECT_FALSE (wave.exists());
    m.cue = 0;
    // False here does not mean untouched outputs: the JSON was read before the waveform turned out
    // to be missing.
    EXPECT_FALSE (read (a, m, true));
    EXPECT_EQ (a.bpm, silent.bpm) << "the analysis is filled even without waveform";
}

TEST_F (CacheTest, EditsInPlaceNeedAnExistingCache)
{
    TrackMemory memory;
    memory.cue = 3;
    // With no cache to edit, both calls do nothing. Creating a file here would leave a cache with
    // cues or a grid but no full analysis.
    Library::writeMemory (audio, memory);
    Library::writeGrid (audio, 128, 0.5);
    EXPECT_FALSE (libfiles::cacheJson (audio).exists());

    // The reader accepts an array as all defaults, but the editor needs a real object to put the
    // cue points in and leaves this text as it is.
    writeJson ("[1, 2]");
    Library::writeMemory (audio, memory);
    EXPECT_EQ (libfiles::cacheJson (audio).loadFileAsString(), "[1, 2]");
}

TEST_F (CacheTest, WriteGridKeepsTheHeardGridOnce)
{
    writeJson (R"({"analysis":{"bpm":120,"firstBeat":0.25,"snap":0},"memory":{"cue":4}})");
    // No heard grid is stored yet, so this first edit saves 120 and 0.25 as the heard one. The
    // second edit finds it there and keeps it; otherwise 121 and 0.3 would take its place.
    Library::writeGrid (audio, 121, 0.3);
    Library::writeGrid (audio, 122, 0.4);

    Analysis a;
    TrackMemory m;
    ASSERT_TRUE (read (a, m));
    EXPECT_EQ (a.bpm, 122);
    EXPECT_EQ (a.firstBeat, 0.4);
    EXPECT_EQ (a.heardBpm, 120);
    EXPECT_EQ (a.heardFirst, 0.25);
    EXPECT_FALSE (a.snap);
    EXPECT_EQ (m.cue, 4);

    TrackMemory changed;
    changed.cue = 9;
    changed.hot[7] = 1.5;
    // Cue edits and grid edits touch separate sections, so the tempo of 122 must survive this one.
    Library::writeMemory (audio, changed);
    ASSERT_TRUE (read (a, m));
    EXPECT_EQ (m.cue, 9);
    EXPECT_EQ (m.hot[7], 1.5);
    EXPECT_EQ (a.bpm, 122);
}

TEST_F (CacheTest, TouchingTheFileChangesTheKey)
{
    const auto before = libfiles::cacheKey (audio);
    EXPECT_EQ (before, libfiles::cacheKey (audio));
    // Path and size stay the same, so the time alone has to change the key. Three hours is far
    // more than the coarsest file time step.
    audio.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (3));
    EXPECT_NE (before, libfiles::cacheKey (audio));

    // The key is the 101-multiplier hash of "path|size|time" in hex.
    const juce::File missing ("/no/such/file.wav");
    EXPECT_EQ (libfiles::cacheKey (missing),
               juce::String::toHexString (juce::String ("/no/such/file.wav|0|0").hashCode64()));
}

TEST_F (CacheTest, AFailedReplaceLeavesTheOldFile)
{
    const auto target = support.root.getChildFile ("lib/tags.json");
    ASSERT_TRUE (libfiles::replaceWithJson (target, juce::var ("old")));
    const auto old = target.loadFileAsString();

    // The writer dies halfway: the target keeps its old text, no temporary remains.
    EXPECT_FALSE (libfiles::replaceWhole (target, [] (juce::OutputStream& out)
    {
        out.writeText ("{\"half\": ", false, false, nullptr);
        return false;
    }));
    EXPECT_EQ (target.loadFileAsString(), old);
    // Counted twice because a leftover temporary could have a dot name, which the first count
    // skips. The one visible entry is the target.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                 | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);

    // A parent that is a file, and a target that is a folder, fail cleanly.
    const auto blocker = support.root.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    // No folder can be made below a regular file, and the attempt must not damage that file.
    EXPECT_FALSE (libfiles::replaceWithJson (blocker.getChildFile ("a.json"), juce::var (1)));
    EXPECT_FALSE (libfiles::replaceWithJson (support.root, juce::var (1)));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST_F (CacheTest, NewerCuesOnDiskSurviveAWorkersWrite)
{
    TrackMemory start;
    start.cue = 1;
    Library::writeCache (audio, sample(), start, 10, {}, {});

    // The user stores new cue points while a loader works on its copy.
    TrackMemory saved;
    saved.cue = 7;
    saved.hot[0] = 8;
    Library::writeMemory (audio, saved);

    TrackMemory moved = start;
    moved.cue = 1.01;
    // The memory after "moved" is the copy the worker started from. The disk holds cue 7 and that
    // copy holds 1, so the user's cues win over 1.01 and are also returned, letting the caller
    // carry on with them. In the second call the copy equals the disk, so 1.01 is written.
    const auto written = libfiles::writeCacheKeepingNewerCues (audio, sample(), moved, start, 10, {}, {});
    EXPECT_EQ (written.cue, 7);
    Analysis a;
    TrackMemory m;
    ASSERT_TRUE (read (a, m));
    EXPECT_EQ (m.cue, 7);
    EXPECT_EQ (m.hot[0], 8);

    // Unchanged on disk: the worker's cue points go in.
    const auto second = libfiles::writeCacheKeepingNewerCues (audio, sample(), moved, m, 10, {}, {});
    EXPECT_EQ (second.cue, 1.01);
}

TEST_F (CacheTest, AWriterKilledMidwayLeavesTheOldOrTheNewFileWhole)
{
    const auto target = support.root.getChildFile ("lib/crates.json");
    const juce::String old ("[{\"name\": \"OLD\", \"files\": []}]");
    ASSERT_TRUE (libfiles::replaceWhole (target, [&] (juce::OutputStream& out) { return out.writeText (old, false, false, nullptr); }));
    // 48 MiB keeps the child writing long enough for a kill to land in the middle.
    const std::string big (48 << 20, 'n');

    // The delays spread the kill from before the write has begun to well into it or past its end.
    for (int delayMs : { 0, 5, 20, 60, 150 })
    {
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);
        // The child leaves through _exit so that it runs no destructors, which would include the
        // fixture's, and does not go on with the test loop.
        if (child == 0)
        {
            libfiles::replaceWhole (target, [&] (juce::OutputStream& out) { return out.write (big.data(), big.size()); });
            ::_exit (0);
        }
        ::usleep ((useconds_t) delayMs * 1000);
        ::kill (child, SIGKILL);
        // The child must be reaped before the file is examined, or it might still be writing.
        int status = 0;
        ::waitpid (child, &status, 0);

        // Both texts are ASCII, so length equals bytes, and a size other than these two would mean
        // a partly written target.
        const auto size = target.getSize();
        EXPECT_TRUE (size == (juce::int64) old.length() || size == (juce::int64) big.size()) << "size " << size;
        if (size == (juce::int64) old.length())
            EXPECT_EQ (target.loadFileAsString(), old);
        // Restores the old text, so that a full write in one round cannot pass for the result of
        // the next.
        libfiles::replaceWhole (target, [&] (juce::OutputStream& out) { return out.writeText (old, false, false, nullptr); });
    }
}

TEST_F (CacheTest, TwoWritersMakingTheSameFoldersBothWrite)
{
    // The tags writer and the message thread can both be first to write
    // into a library folder that does not exist yet.
    for (int round = 0; round < 40; ++round)
    {
        // Each round needs a new path, because the race exists just while the folders are missing.
        // Several nested levels have to be made, which gives the two writers more chances to
        // collide.
        const auto folder = support.root.getChildFile ("race" + juce::String (round)).getChildFile ("a/b");
        std::atomic<bool> go { false };
        bool ok[2] {};
        // Both threads spin on the flag so that they start as close together as possible. Each has
        // its own file and its own slot in ok, so the folders are all they share on disk, and ok
        // is read after both joins.
        auto write = [&] (int i)
        {
            while (! go.load()) {}
            ok[i] = libfiles::replaceWhole (folder.getChildFile (juce::String (i) + ".json"),
                                            [] (juce::OutputStream& out) { return out.writeText ("[]", false, false, nullptr); });
        };
        std::thread first (write, 0), second (write, 1);
        go = true;
        first.join();
        second.join();
        EXPECT_TRUE (ok[0] && ok[1]) << "round " << round;
    }
}
