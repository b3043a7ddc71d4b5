#include "app/Tools.h"
#include "app/WindowSize.h"
#include "app/CorandelApplication.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

class ToolRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home.getFile().createDirectory();
        work.getFile().createDirectory();
    }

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
    const auto tokens = tools::tokenise ("  --decode \"my file.wav\"\tout.wav\n--synccheck ");
    ASSERT_EQ (tokens.size(), 4);
    EXPECT_EQ (tokens[1], "my file.wav");
    EXPECT_EQ (tools::pickTool (tokens), "--decode");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("a.wav --synccheck x --analyse b")), "--analyse");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("--snapshot")), "");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("--snapshot out.png")), "--snapshot");
    EXPECT_EQ (tools::pickTool (tools::tokenise ("-psn_0_1234")), "");
}

TEST (StartUp, FolderListKeepsLinesAsRead)
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getFullPathName();
    EXPECT_EQ (CorandelApplication::folderList (" \n\t\n"), juce::StringArray (music));
    EXPECT_EQ (CorandelApplication::folderList (""), juce::StringArray (music));
    EXPECT_EQ (CorandelApplication::folderList ("/a\n\n /b \n"), juce::StringArray ("/a", " /b "));
}

TEST (StartUp, WindowSizeOnADisplay)
{
    EXPECT_EQ (mainWindowSize ({ 0, 25, 1920, 1055 }, { 1440, 920 }), juce::Point<int> (1440, 920));
    EXPECT_EQ (mainWindowSize ({ 0, 25, 1280, 800 }, { 1440, 920 }), juce::Point<int> (1264, 780));
    EXPECT_EQ (mainWindowSize ({ 0, 0, 0, 800 }, { 1440, 920 }), juce::Point<int> (1440, 920));

    juce::Array<juce::Rectangle<int>> displays;
    displays.add ({ 0, 0, 100, 100 });
    displays.add ({ 100, 0, 100, 100 });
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
}

TEST_F (ToolRun, AnalyseGoodThenMissingFile)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("beat.wav"), 12, 120));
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

TEST_F (ToolRun, DecodeNeedsTwoPaths)
{
    const auto r = run ("--decode only.wav");
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (r.output, "--decode <file> <out.wav>\n");
}

TEST_F (ToolRun, DecodeMonoToStereoTwentyFourBit)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("mono.wav"), 2, 100, 1));
    inWork ("out.wav").replaceWithText ("old contents");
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

TEST_F (ToolRun, SyncCheckWritesBothFilesInBothModes)
{
    ASSERT_TRUE (test::writeClickTrack (inWork ("master.src.wav"), 100, 124));
    ASSERT_TRUE (test::writeClickTrack (inWork ("follower.src.wav"), 130, 126));

    struct Case { const char* mode; int samples; };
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
