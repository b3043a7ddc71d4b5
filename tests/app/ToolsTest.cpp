/*
 * Runs the program's command-line tools in a child process and checks exit codes, printed text and
 * the audio files they write. A few tests skip the process and call the tokeniser, folder list and
 * window size functions directly. Process tests write their input tracks into a temporary work
 * folder, pass relative names on the command line, then read the results back from the same
 * folder. The sync tests with chosen grids also fill the analysis cache from the test process,
 * which works only while both processes use the same settings folder.
 */
#include "app/Tools.h"
#include "app/WindowSize.h"
#include "app/CorandelApplication.h"
#include "ProgramRunner.h"
#include "library/Folders.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <regex>

namespace corandel
{
namespace
{

// Gives each test its own home and work folder, so settings, caches and outputs of one test can't
// reach the next.
class ToolRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A TemporaryFile only picks an unused name; the folders must exist before a program can
        // be started in them or a track written there.
        home.getFile().createDirectory();
        work.getFile().createDirectory();
    }

    // The arguments are one string, split on the way to the program, so a name with spaces would
    // need double quotes. Relative paths in it are found under the work folder, the same place
    // inWork() points to.
    test::RunResult run (const juce::String& args) { return test::runProgram (args, home.getFile(), work.getFile()); }
    juce::File inWork (const juce::String& name) const { return work.getFile().getChildFile (name); }

    static juce::AudioFormatReader* open (juce::AudioFormatManager& formats, const juce::File& f)
    {
        return formats.createReaderFor (f);
    }

    juce::TemporaryFile home { "home" };
    juce::TemporaryFile work { "work" };
};

TEST (ToolDispatch, TokensAndFlagOrder)
{
    // Runs of spaces, tabs and line ends all separate tokens, and those at either end add no empty
    // token: the line gives --decode, my file.wav, out.wav and --synccheck.
    const auto tokens = tools::tokenise ("  --decode \"my file.wav\"\tout.wav\n--synccheck ");
    ASSERT_EQ (tokens.size(), 4);
    EXPECT_EQ (tokens[1], "my file.wav");
    EXPECT_EQ (tools::pickTool (tokens), "--decode");
    // The choice goes by a fixed order of tools, not by place on the line: --analyse wins although
    // --synccheck stands before it.
    EXPECT_EQ (tools::pickTool (tools::tokenise ("a.wav --synccheck x --analyse b")), "--analyse");
    // --snapshot counts only with a token after it; alone it picks no tool, and the empty string
    // means just that.
    EXPECT_EQ (tools::pickTool (tools::tokenise ("--snapshot")), "");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("--snapshot out.png")), "--snapshot");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("-psn_0_1234")), "");
}

TEST (ToolDispatch, TokensLoseOnlyTheirGroupingQuotes)
{
    struct Case { const char* line; const char* token; };
    // Only double quotes group words, and one left open runs to the end of the line. Apostrophes
    // are ordinary characters, since they occur in file names.
    const Case cases[] = {
        { "--analyse \"my file.wav\"", "my file.wav" },
        { "--analyse \"half open.wav", "half open.wav" },
        { "--analyse 'til_dawn.wav", "'til_dawn.wav" },
        { "--analyse 'quoted'", "'quoted'" },
        { "--analyse it's.wav", "it's.wav" },
    };
    for (const auto& c : cases)
    {
        const auto tokens = tools::tokenise (c.line);
        ASSERT_EQ (tokens.size(), 2) << c.line;
        EXPECT_EQ (tokens[1], c.token) << c.line;
    }
}

TEST (StartUp, FolderListKeepsFullPathLinesAsRead)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName();
    // With false as the second argument an empty text gives the Music folder; with the default, as
    // below, it gives an empty list.
    EXPECT_EQ (CorandelApplication::folderList ("", false), juce::StringArray (music));
    // the user removed every folder: none, not the Music folder
    EXPECT_EQ (CorandelApplication::folderList (""), juce::StringArray());
    EXPECT_EQ (CorandelApplication::folderList (" \n\t\n"), juce::StringArray());
    // A line counts only if it is a full path exactly as read. " /b " starts with a space and
    // "music" is relative, so both drop out, while "/c d " keeps its trailing space and loses only
    // the line end.
    EXPECT_EQ (CorandelApplication::folderList ("/a\n\n /b \nmusic\n/c d \r\n/e"), juce::StringArray ("/a", "/c d ", "/e"));
}

TEST (StartUp, WindowSizeOnADisplay)
{
    EXPECT_EQ (mainWindowSize ({ 0, 25, 1920, 1055 }, { 1440, 920 }), juce::Point<int> (1440, 920));
    // The wanted size is cut to the display's area less 16 across and 20 down: 1280 - 16 = 1264
    // and 800 - 20 = 780. Above, 1920 by 1055 leaves room for the full 1440 by 920.
    EXPECT_EQ (mainWindowSize ({ 0, 25, 1280, 800 }, { 1440, 920 }), juce::Point<int> (1264, 780));
    // An area with no width tells nothing about the display, so the wanted size comes back uncut.
    EXPECT_EQ (mainWindowSize ({ 0, 0, 0, 800 }, { 1440, 920 }), juce::Point<int> (1440, 920));

    juce::Array<juce::Rectangle<int>> displays;
    displays.add ({ 0, 0, 100, 100 });
    displays.add ({ 100, 0, 100, 100 });
    // A point inside a display picks that one, a point outside them picks the nearest, and an
    // empty list gives -1.
    EXPECT_EQ (displayForPoint (displays, { 150, 50 }), 1);
    EXPECT_EQ (displayForPoint (displays, { 100, 500 }), 1); // equally far: the later one
    EXPECT_EQ (displayForPoint (displays, { -50, 50 }), 0);
    EXPECT_EQ (displayForPoint ({}, { 0, 0 }), -1);
}

TEST_F (ToolRun, AnalyseWithNoFilesPrintsNothing)
{
    const auto r = run ("--analyse");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (r.output, "");
    // a tool runs before the settings file is made or read
    EXPECT_FALSE (home.getFile().getChildFile (".config/Halvorn").exists());
}

TEST_F (ToolRun, AnalyseGoodThenMissingFile)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("beat.wav"), 12, 120));
    // The missing file comes last: it sets the exit code to 1 but the four lines for the good file
    // are still printed, with one more line for the failure.
    const auto r = run ("--analyse beat.wav gone.wav");
    EXPECT_EQ (r.exitCode, 1);
    juce::StringArray lines;
    lines.addLines (juce::String (r.output));
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 5) << r.output;
    EXPECT_EQ (lines[0], "beat.wav");
    EXPECT_TRUE (lines[1].startsWith ("   120.00 BPM   first beat ")) << lines[1];
    EXPECT_TRUE (lines[1].contains (" s   took ")) << lines[1];
    EXPECT_TRUE (lines[1].contains ("12.0 s   took")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("   SNAP: ")) << lines[2];
    EXPECT_TRUE (lines[3].startsWith ("   SNAP from 100 ms late: ")) << lines[3];
    EXPECT_TRUE (lines[4].startsWith ("gone.wav: ")) << lines[4];
}

TEST_F (ToolRun, AnalyseTrackWithoutTempoOrKey)
{
    ASSERT_TRUE (test::writeSilentTrack (inWork ("quiet.wav"), 6));
    const auto r = run ("--analyse quiet.wav");
    EXPECT_EQ (r.exitCode, 0);
    // The time taken differs from run to run, so it is replaced before the whole text is compared.
    // The pattern wants two decimals; another format would stay in the text and fail the
    // comparison.
    const auto output = std::regex_replace (r.output, std::regex ("took [0-9]+\\.[0-9]{2} s"), "took T s");
    EXPECT_EQ (output, "quiet.wav\n"
                       "   0.00 BPM   first beat 0.000 s    ()   level -100.0 dB (auto gain 0.0)   6.0 s   took T s\n"
                       "   SNAP: 0.000 BPM   first beat 0.0000 s   fits x1.00   took T s\n"
                       "   SNAP from 100 ms late: 0.000 BPM   first beat 0.1000 s\n");
}

TEST_F (ToolRun, DecodeNeedsTwoPaths)
{
    const auto r = run ("--decode only.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "--decode <file> <out.wav>\n");
}

TEST_F (ToolRun, DecodeMonoToStereoTwentyFourBit)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("mono.wav"), 2, 100, 1));
    // The output already exists, so the checks below also prove that it is replaced and not
    // appended to or refused.
    inWork ("out.wav").replaceWithText ("old contents");
    // --decode is chosen although --synccheck comes first, and its paths are the tokens after its
    // own flag; x, y and z are ignored.
    const auto r = run ("--synccheck x y z --decode mono.wav out.wav");
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (r.output, "wrote " + inWork ("out.wav").getFullPathName().toStdString() + " (44100 Hz)\n");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inWork ("out.wav")));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Two seconds at 44100 Hz make 88200 samples, so nothing is lost or padded.
    EXPECT_EQ (reader->lengthInSamples, 88200);
    juce::AudioBuffer<float> audio (2, 88200);
    reader->read (&audio, 0, 88200, 0, true, true);
    for (int i = 0; i < 88200; i += 7)
        ASSERT_EQ (audio.getSample (0, i), audio.getSample (1, i)) << i;
}

TEST_F (ToolRun, DecodeFailuresLeaveTheOutputAlone)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("in.wav"), 1, 100));
    inWork ("keep.wav").replaceWithText ("precious");
    inWork ("junk.wav").replaceWithText ("not audio at all");

    // The input must prove readable before the output is touched, or a failed decode would destroy
    // the file already there.
    auto r = run ("--decode junk.wav keep.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (inWork ("keep.wav").loadFileAsString(), "precious");

    r = run ("--decode in.wav no/such/folder/out.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "");
}

TEST_F (ToolRun, SyncCheckUsageAndUnreadableTracks)
{
    auto r = run ("--synccheck out a.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "--synccheck <out> <master> <follower> [1|2]\n");

    r = run ("--synccheck out a.wav b.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "can't read a track\n");
}

TEST_F (ToolRun, SyncCheckLoadsBothTracksBeforeGivingUp)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("follower.src.wav"), 6, 120));
    const auto r = run ("--synccheck out gone.wav follower.src.wav");
    EXPECT_EQ (r.exitCode, 1);
    // The missing master does not stop the follower from being loaded and analysed: its line comes
    // before the error. The first beat may be printed with an exponent when it is very small,
    // hence the e and the minus sign.
    const std::regex expected ("follower\\.src\\.wav: [0-9.]+ BPM, first beat [0-9.e-]+\ncan't read a track\n");
    EXPECT_TRUE (std::regex_match (r.output, expected)) << r.output;
}

// Grids come from the analysis cache in the program's own home.
class SyncCheckRun : public ToolRun
{
protected:
    void SetUp() override
    {
        ToolRun::SetUp();
        // Points this process at the settings folder of the child's home, so that writeCache()
        // puts grids where the started program looks for them. The home folder must have been made
        // first.
        setAppSupportFolder (home.getFile().getChildFile (".config/Halvorn/TARN CORANDEL"));
    }
    // The folder setting outlives the fixture, so it is reset here; otherwise later tests in this
    // process would keep using this test's home.
    void TearDown() override { setAppSupportFolder ({}); }

    void cacheGrid (const juce::String& name, double bpm, double firstBeat)
    {
        Analysis a;
        a.bpm = bpm;
        a.firstBeat = firstBeat;
        Library::writeCache (inWork (name), a, {}, 0, {}, {});
    }

    // The highest absolute sample over both channels, negative peaks included. An unreadable file
    // gives -1, which a test for "not heard" would accept, so callers must check first that the
    // file opens.
    static float loudest (const juce::File& wavFile)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wavFile));
        if (reader == nullptr)
            return -1;
        juce::Range<float> ranges[2];
        reader->readMaxLevels (0, reader->lengthInSamples, ranges, 2);
        return juce::jmax (ranges[0].getEnd(), -ranges[0].getStart(), ranges[1].getEnd(), -ranges[1].getStart());
    }
};

TEST_F (SyncCheckRun, CachedGridIsTakenAboveOneBpmAndPrintedBeforeTheOffset)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("m.wav"), 12, 120));
    ASSERT_TRUE (test::writeClickTrack (inWork ("f.wav"), 12, 120));
    cacheGrid ("m.wav", 1.0, 0.7);   // no usable grid: analysed afresh
    cacheGrid ("f.wav", 124.0, 0.3); // taken as it is

    const auto r = run ("--synccheck out m.wav f.wav 1 0.25");
    EXPECT_EQ (r.exitCode, 0) << r.output;
    EXPECT_NE (r.output.find ("m.wav: 120 BPM, first beat "), std::string::npos) << r.output;
    // The clicks in f.wav run at 120 BPM, so 124 can only come from the cache. The first beat is
    // printed as cached, 0.3, without the 0.25 offset given on the command line.
    EXPECT_NE (r.output.find ("f.wav: 124 BPM, first beat 0.3\n"), std::string::npos) << r.output;
}

// Each case runs over the same folder, so every run must replace both files.
TEST_F (SyncCheckRun, ModesAndWhatEachFileCarries)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("clicks.wav"), 95, 120));
    ASSERT_TRUE (test::writeSilentTrack (inWork ("silence.wav"), 125));
    ASSERT_TRUE (test::writeClickTrack (inWork ("clicks.long.wav"), 125, 124));
    cacheGrid ("clicks.wav", 120, 0.125);
    // Silence has no tempo of its own to find, so its grid has to come from the cache.
    cacheGrid ("silence.wav", 120, 0.0);
    cacheGrid ("clicks.long.wav", 124, 0.121);

    struct Case { const char* args; int samples; bool masterHeard, followerHeard; };
    // A silent track on one side shows that each file carries only its own deck. Mode 1 gives the
    // shorter length; 0, a word and 2 all give the longer one.
    const Case cases[] = {
        { "silence.wav clicks.long.wav 0", 1544704, false, true },
        { "clicks.wav silence.wav 1", 1412608, true, false },
        { "clicks.wav clicks.long.wav word", 1544704, true, true },
        { "clicks.wav clicks.long.wav 2 0.25", 1544704, true, true },
    };
    for (const auto& c : cases)
    {
        const auto r = run (juce::String ("--synccheck out ") + c.args);
        EXPECT_EQ (r.exitCode, 0) << c.args << "\n" << r.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (const char* name : { "out/master.wav", "out/follower.wav" })
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inWork (name)));
            ASSERT_NE (reader, nullptr) << name;
            EXPECT_EQ (reader->lengthInSamples, c.samples) << c.args << " " << name;
        }
        // A stopped deck holds its first sample while the fader ramps down, so
        // only the kicks (0.8 at their peak) count as heard.
        EXPECT_EQ (loudest (inWork ("out/master.wav")) > 0.2f, c.masterHeard) << c.args;
        EXPECT_EQ (loudest (inWork ("out/follower.wav")) > 0.2f, c.followerHeard) << c.args;
    }
}

TEST_F (ToolRun, SyncCheckWritesBothFilesInBothModes)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("master.src.wav"), 100, 124));
    ASSERT_TRUE (test::writeClickTrack (inWork ("follower.src.wav"), 130, 126));

    struct Case { const char* mode; int samples; };
    // The mode is appended straight to the arguments, hence the space in " 2". With no mode the
    // length is that of mode 1.
    for (const auto& c : { Case { "", 1412608 }, Case { " 2", 1544704 } })
    {
        const auto r = run (juce::String ("--synccheck out master.src.wav follower.src.wav") + c.mode);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_NE (r.output.find ("master.src.wav: "), std::string::npos) << r.output;
        EXPECT_NE (r.output.find ("wrote " + inWork ("out/master.wav").getFullPathName().toStdString()), std::string::npos);
        EXPECT_NE (r.output.find ("wrote " + inWork ("out/follower.wav").getFullPathName().toStdString()), std::string::npos);

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        for (const char* name : { "out/master.wav", "out/follower.wav" })
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (inWork (name)));
            ASSERT_NE (reader, nullptr) << name;
            EXPECT_EQ (reader->lengthInSamples, c.samples) << name;
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_EQ (reader->numChannels, 2u);
        }
    }
}

} // namespace
} // namespace corandel
