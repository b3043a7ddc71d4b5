// --snapshot through the real program, with a home of its own, under the
// display the tests run on (xvfb-run).

#include "ProgramRunner.h"
#include "app/SnapshotOptions.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <map>

namespace corandel
{
namespace
{

// Reads the size from the PNG header without decoding the picture. After the 8-byte signature and
// the first chunk's length and type, 4 bytes each, the width stands at byte 16 and the height at
// byte 20. A missing file or one under 24 bytes gives (0, 0), which no test expects.
juce::Point<int> pngSize (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < 24)
        return {};
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // PNG numbers are big-endian: the bytes 00 00 0b 40 give 11 * 256 + 64 = 2880.
    const auto be = [b] (int at) { return (int) ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]); };
    return { be (16), be (20) };
}

// Gives each test a fresh root with separate home and work folders. Relative names in the
// arguments resolve in work, while settings and caches land under home. The tests judge a run by
// its exit code, its printed lines, the pictures and the settings it leaves behind.
class SnapshotRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running; TearDown still runs and finds no
        // folder to delete.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        home.createDirectory();
        work.createDirectory();
    }
    void TearDown() override { root.deleteRecursively(); }

    test::RunResult run (const juce::String& args, bool display = true)
    {
        return test::runProgram (args, home, work, display);
    }
    juce::File inWork (const juce::String& name) const { return work.getChildFile (name); }
    juce::File support() const { return home.getChildFile (".config/Halvorn/TARN CORANDEL"); }
    std::unique_ptr<juce::XmlElement> snapshotSettings() const
    {
        return juce::parseXML (support().getChildFile ("snapshot.xml"));
    }
    juce::String setting (const juce::String& key) const
    {
        if (auto xml = snapshotSettings())
            for (auto* e : xml->getChildIterator())
                if (e->getStringAttribute ("name") == key)
                    return e->getStringAttribute ("val");
        return "<none>";
    }

    // Leaves a copy for a person to look at.
    static void keep (const juce::File& picture, const juce::String& name)
    {
        // The pictures folder stands next to the program's own folder, outside root, so TearDown
        // does not remove it. The copy's result is not checked, as no test depends on it.
        const auto folder = juce::File (CORANDEL_PROGRAM).getParentDirectory().getParentDirectory().getChildFile ("pictures");
        folder.createDirectory();
        picture.copyFileTo (folder.getChildFile (name));
    }

    // createTempFile only picks an unused name. home and work are built from root, so root must be
    // declared first.
    juce::File root = juce::File::createTempFile ("snapshot-run");
    juce::File home = root.getChildFile ("home");
    juce::File work = root.getChildFile ("work");
};

TEST_F (SnapshotRun, NoOptionsGiveTheDefaultWindowAtTwiceItsSize)
{
    const auto r = run ("--snapshot main.png");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (r.output, "wrote " + inWork ("main.png").getFullPathName().toStdString() + "\n");
    // Twice a window of 1440 x 920.
    EXPECT_EQ (pngSize (inWork ("main.png")), juce::Point<int> (2880, 1840));
    keep (inWork ("main.png"), "snapshot-default.png");
    // its own settings file; the user's is never made
    EXPECT_TRUE (support().getChildFile ("snapshot.xml").existsAsFile());
    EXPECT_FALSE (support().getChildFile ("settings.xml").exists());
    EXPECT_EQ (setting ("decks"), "2");
    EXPECT_EQ (setting ("skin"), "NOCHE");
}

TEST_F (SnapshotRun, SizesAreReadAsAPairAndClamped)
{
    // w and h are picture pixels, twice the window. A lone 1280 is no pair and leaves the default
    // size; 1 1 is raised to a window of 640 x 400, and 100000 100000 is cut to 7680 x 4320.
    struct Case { const char* args; int w, h; };
    for (const auto& c : { Case { "1280 800", 2560, 1600 },
                           Case { "1280", 2880, 1840 },
                           Case { "1 1", 1280, 800 },
                           Case { "100000 100000", 15360, 8640 } })
    {
        const auto r = run (juce::String ("--snapshot shot.png ") + c.args);
        EXPECT_EQ (r.exitCode, 0) << c.args;
        EXPECT_EQ (pngSize (inWork ("shot.png")), juce::Point<int> (c.w, c.h)) << c.args;
    }
}

TEST_F (SnapshotRun, DigAnywhereAlsoWritesTheBrowserPicture)
{
    inWork ("shots").createDirectory();
    const auto r = run ("--dig --snapshot shots/main.png --skin letrero");
    EXPECT_EQ (r.exitCode, 0);
    // The second picture takes the first one's name with _dig before the extension, in the same
    // folder, and is reported second.
    const auto dig = inWork ("shots/main_dig.png");
    EXPECT_EQ (r.output, "wrote " + inWork ("shots/main.png").getFullPathName().toStdString() + "\nwrote "
                             + dig.getFullPathName().toStdString() + "\n");
    EXPECT_EQ (pngSize (dig), juce::Point<int> (2480, 1640));
    // The skin was typed in small letters; the stored name is in capitals.
    EXPECT_EQ (setting ("skin"), "LETRERO");
    keep (dig, "snapshot-dig-letrero.png");
}

TEST_F (SnapshotRun, AValueFlagDoesNotSwallowTheNextOption)
{
    // --skin finds another option where its value should be, so it is dropped and the default skin
    // stays, while --sides still takes effect. The unknown option does not fail the run.
    auto r = run ("--snapshot sides.png --skin --sides --no-such-option");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (setting ("sideBrowsers"), "1");
    EXPECT_EQ (setting ("skin"), "NOCHE");
    keep (inWork ("sides.png"), "snapshot-sides.png");

    // as the last token it is no track either: the picture still shows 2 decks
    r = run ("--snapshot last.png --skin");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (setting ("decks"), "2");
}

TEST_F (SnapshotRun, ThreeTracksGiveFourDecks)
{
    // Three tracks do not fit on two decks, and the next layout has four. The --mixer option after
    // the names must not be counted as a track.
    for (const char* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (test::writeClickTrack (inWork (name), 8, 124));
    const auto r = run ("--snapshot four.png a.wav b.wav c.wav --mixer tubo");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (setting ("decks"), "4");
    keep (inWork ("four.png"), "snapshot-four-decks.png");
}

// Loaded decks show their covers: a picture beside each file becomes its
// cover art file, as a scan makes it, and the deck header draws it.
TEST_F (SnapshotRun, LoadedDecksShowTheirCovers)
{
    const auto folder = inWork ("covered");
    folder.createDirectory();
    for (const char* name : { "Arlo Venn - Night Drive.wav", "Mira Sol - Tidewater.wav" })
        ASSERT_TRUE (test::writeClickTrack (folder.getChildFile (name), 8, 124));
    // Flat magenta can be told apart by simple limits on each channel.
    juce::Image cover (juce::Image::RGB, 300, 300, true);
    cover.clear (cover.getBounds(), juce::Colours::magenta);
    {
        // The stream closes with this scope, so the file is complete before the program reads it.
        juce::FileOutputStream out (folder.getChildFile ("cover.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (cover, out));
    }
    // The arguments pass through a shell, so names with spaces need quotes.
    const auto r = run ("--snapshot covers.png \"covered/Arlo Venn - Night Drive.wav\" \"covered/Mira Sol - Tidewater.wav\"");
    ASSERT_EQ (r.exitCode, 0) << r.output;
    const auto picture = juce::ImageFileFormat::loadFrom (inWork ("covers.png"));
    ASSERT_TRUE (picture.isValid());
    int magenta = 0;
    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
        {
            const auto c = picture.getPixelAt (x, y);
            // The limits are loose so that slightly blended pixels still count.
            magenta += c.getRed() > 220 && c.getBlue() > 220 && c.getGreen() < 40 ? 1 : 0;
        }
    // Full covers would give about 2 * 38 * 38 = 2888 samples, so the limit of 600 leaves room for
    // edges and anything drawn on top.
    EXPECT_GT (magenta, 2 * 300);   // two covers of about 38 x 38 px at scale 2, every 2nd pixel
    keep (inWork ("covers.png"), "snapshot-covers.png");
}

TEST_F (SnapshotRun, WithoutADisplayItSaysSoAndFails)
{
    // Only the program loses its display; the fixture still asks for one.
    const auto r = run ("--snapshot main.png", false);
    EXPECT_EQ (r.exitCode, 1);
    // runProgram discards stderr, so this text has to come on standard output.
    EXPECT_EQ (r.output, "--snapshot needs a display (run it under xvfb-run -a)\n");
    EXPECT_FALSE (inWork ("main.png").exists());
}

TEST_F (SnapshotRun, NoPictureWrittenMeansFailure)
{
    // The first names a folder that does not exist; in the second, --dig stands where the file
    // name should be.
    for (const char* args : { "--snapshot missing-folder/main.png", "--snapshot --dig" })
    {
        const auto r = run (args);
        EXPECT_EQ (r.exitCode, 1) << args;
        EXPECT_EQ (r.output, "") << args;
    }
}

// Maps each file below the folder, at any depth, to its modification time. Comparing two such maps
// shows files that were added, removed or rewritten; a missing folder gives an empty map.
std::map<juce::String, juce::Time> cacheFiles (const juce::File& folder)
{
    std::map<juce::String, juce::Time> files;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        files[f.getFullPathName()] = f.getLastModificationTime();
    return files;
}

TEST_F (SnapshotRun, ASecondRunOverTheSameLibraryAnalysesNothing)
{
    // A track of 15 s at 44100 Hz, with two channels of 2 bytes, takes 2,646,000 bytes. The 8 s
    // used in other tests would give about 1.4 MB and be skipped.
    inWork ("music").createDirectory();
    // long enough to count as tracks (the scan skips files under 2 MB)
    for (const char* name : { "one.wav", "two.wav" })
        ASSERT_TRUE (test::writeClickTrack (inWork ("music").getChildFile (name), 15, 122));
    const auto analysis = support().getChildFile ("Analysis");

    ASSERT_EQ (run ("--snapshot first.png --library music").exitCode, 0);
    const auto first = cacheFiles (analysis);
    int json = 0;
    // Counted by extension, one for each track, so other files in the cache do not matter.
    for (const auto& [path, when] : first)
        json += path.endsWith (".json") ? 1 : 0;
    EXPECT_EQ (json, 2);

    ASSERT_EQ (run ("--snapshot second.png --library music").exitCode, 0);
    // Equal times show that no file was even rewritten with the same content.
    EXPECT_EQ (cacheFiles (analysis), first);

    // the library's own refusals: the whole disk is no library folder
    const auto r = run ("--snapshot root.png --library /");
    // A refused library does not fail the run: the picture is still made, and the cache stays as
    // it was.
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (cacheFiles (analysis), first);
}

// Calls the parser directly, without the fixture, so it needs neither the program nor a display.
TEST (SnapshotOptions, TokensAreReadInOrder)
{
    const juce::File base ("/tmp/base");
    // Splits at spaces with no quote handling, so names in these lines cannot hold spaces. The
    // parser is told where --snapshot stands and resolves relative names against base.
    const auto parse = [&] (const juce::String& line) {
        juce::StringArray tokens;
        tokens.addTokens (line, " ", "");
        return snapshot::parse (tokens, tokens.indexOf ("--snapshot"), base);
    };

    // Options, the size and the tracks are mixed on purpose: 800 600 must become the size and not
    // two tracks, and --sides must still count after the file names.
    auto o = parse ("--snapshot out.png --mixer Rotary --skin cromo 800 600 a.wav b.flac --sides");
    EXPECT_EQ (o.output, base.getChildFile ("out.png"));
    EXPECT_EQ (o.mixerType, 1);
    EXPECT_EQ (o.skin, "CROMO");
    EXPECT_TRUE (o.sides);
    EXPECT_FALSE (o.dig);
    EXPECT_EQ (o.width, 800);
    EXPECT_EQ (o.height, 600);
    ASSERT_EQ (o.tracks.size(), 2);
    EXPECT_EQ (o.tracks[1], base.getChildFile ("b.flac"));
    EXPECT_TRUE (o.warnings.isEmpty());

    // The bytes c3 ad are a small accented i and c3 8d its capital, so raising the case must reach
    // beyond ASCII. The literal is split because the a that follows is a hex digit and would be
    // taken into the escape.
    o = parse (juce::String (juce::CharPointer_UTF8 ("--snapshot out.png --skin mediod\xc3\xad" "a")));
    EXPECT_EQ (o.skin, juce::String (juce::CharPointer_UTF8 ("MEDIOD\xc3\x8d" "A")));
    o = parse ("--snapshot out.png --skin mediodia");
    EXPECT_EQ (o.skin, juce::String (juce::CharPointer_UTF8 ("MEDIOD\xc3\x8d" "A"))) << "typed without the accent";
    o = parse ("--snapshot out.png --skin verde");
    EXPECT_EQ (o.skin, "VERDE");

    // An unknown mixer name falls back to 0 without a warning. 1 2 is read as the size and raised
    // to the minimum, and --library is left without a value because an option follows it.
    o = parse ("--snapshot out.png --mixer disco 1 2 3 a b c d e --library --what");
    EXPECT_EQ (o.mixerType, 0);
    EXPECT_EQ (o.width, 640);
    EXPECT_EQ (o.height, 400);
    EXPECT_EQ (o.tracks.size(), 4);   // the first four of the rest
    EXPECT_EQ (o.library, juce::File());
    EXPECT_EQ (o.warnings, juce::StringArray ({ "--library needs a value: ignored", "unknown option --what: ignored" }));

    // 99999999999 does not fit in 32 bits, yet it must end at the maximum and not wrap round. The
    // refused system folder costs one warning and does not stop the later --library from being
    // used.
    o = parse ("--dig --snapshot out.png 99999999999 5000 --library /proc/self --library music");
    EXPECT_TRUE (o.dig);
    EXPECT_EQ (o.width, 7680);
    EXPECT_EQ (o.height, 4320);
    EXPECT_EQ (o.library, base.getChildFile ("music"));
    ASSERT_EQ (o.warnings.size(), 1);
    EXPECT_TRUE (o.warnings[0].contains ("system folder"));
}

} // namespace
} // namespace corandel
