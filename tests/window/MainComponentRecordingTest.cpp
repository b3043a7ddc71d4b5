// REC on the main window: the files it makes and what the status line says.
// No sound card: the test renders the engine itself.

#include "WindowTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corandel
{
namespace
{

class RecordingTest : public test::MainWindowTest
{
protected:
    MainComponent& openRecorder()
    {
        auto& m = open();
        m.recordingFolder = folder;
        m.clock = [this] { return when; };
        return m;
    }

    void render (int blocks)
    {
        juce::AudioBuffer<float> out (4, 512);
        for (int k = 0; k < blocks; ++k)
            engine.process (out.getArrayOfWritePointers(), 4, 512);
    }

    std::unique_ptr<juce::AudioFormatReader> readBack (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::Array<juce::File> recordings() const
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
        files.sort();
        return files;
    }

    juce::File folder = support.root.getChildFile ("Music").getChildFile ("TARN CORANDEL").getChildFile ("Recordings");
    juce::Time when { 2026, 9, 25, 1, 30, 5, 0, true };   // months count from 0
};

TEST_F (RecordingTest, AShortRecordingReadsBackAndTheFoldersAreMade)
{
    auto& m = openRecorder();
    ASSERT_FALSE (folder.getParentDirectory().exists());
    m.recButton.onClick();
    ASSERT_TRUE (engine.recording.load()) << m.status;
    EXPECT_EQ (m.status, "recording to VARGENTO 2026-10-25 013005.wav");
    EXPECT_TRUE (folder.isDirectory());   // "TARN CORANDEL" and "Recordings" made

    render (20);
    m.recButton.onClick();
    EXPECT_FALSE (engine.recording.load());
    EXPECT_EQ (m.status, "recorded 0:00 to VARGENTO 2026-10-25 013005.wav");
    const auto reader = readBack (folder.getChildFile ("VARGENTO 2026-10-25 013005.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 20 * 512);
}

TEST_F (RecordingTest, SeventyFiveSecondsReadOneFifteen)
{
    auto& m = openRecorder();
    m.toggleRecording();
    ASSERT_TRUE (engine.recording.load());
    engine.recordedSamples = 75 * 48000;
    m.toggleRecording();
    EXPECT_TRUE (m.status.startsWith ("recorded 1:15 to VARGENTO ")) << m.status;
}

// Two starts within one second (or the hour that repeats when summer time
// ends: this clock says 01:30 on the last Sunday of October) keep both files.
TEST_F (RecordingTest, StartStopStartWithinOneSecondKeepsBothFiles)
{
    auto& m = openRecorder();
    for (int take = 1; take <= 2; ++take)
    {
        m.toggleRecording();
        ASSERT_TRUE (engine.recording.load()) << m.status;
        render (take * 10);
        m.toggleRecording();
    }
    const auto files = recordings();
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0].getFileName(), "VARGENTO 2026-10-25 013005(2).wav");
    EXPECT_EQ (files[1].getFileName(), "VARGENTO 2026-10-25 013005.wav");
    EXPECT_EQ (m.status, "recorded 0:00 to VARGENTO 2026-10-25 013005(2).wav");
    EXPECT_EQ (readBack (files[1])->lengthInSamples, 10 * 512);   // the first, intact
    EXPECT_EQ (readBack (files[0])->lengthInSamples, 20 * 512);
}

TEST_F (RecordingTest, AnUnwritableFolderSaysSoAndADeadRateDividesByOne)
{
    auto& m = openRecorder();
    const auto blocker = support.root.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    m.recordingFolder = blocker.getChildFile ("Recordings");
    m.toggleRecording();
    EXPECT_FALSE (engine.recording.load());
    EXPECT_EQ (m.status, "can't write " + m.recordingFolder.getChildFile ("VARGENTO 2026-10-25 013005.wav").getFullPathName());

    EXPECT_TRUE (recordings().isEmpty());

    // a device rate of 0 never divides by zero: the divisor is at least 1
    m.recordingFolder = folder;
    engine.deviceRate = 0;
    m.toggleRecording();
    engine.recordedSamples = 75;
    m.toggleRecording();
    EXPECT_EQ (m.status, "recorded 1:15 to VARGENTO 2026-10-25 013005.wav");
}

// The WAV header keeps the start rate: a rate change ends the recording with
// a text on the next header refresh, and what was recorded stays playable.
TEST_F (RecordingTest, ARateChangeStopsTheRecording)
{
    auto& m = openRecorder();
    m.toggleRecording();
    render (10);
    ticks (10);
    EXPECT_TRUE (engine.recording.load());
    engine.prepare (44100, 512);
    render (10);   // not written: these would play at the wrong speed
    ticks (10);
    EXPECT_FALSE (engine.recording.load());
    EXPECT_EQ (m.status, "the sound card changed to 44100 Hz, so REC stopped: recorded 0:00 to "
                         "VARGENTO 2026-10-25 013005.wav");
    EXPECT_EQ (m.recButton.getButtonText(), "REC");
    const auto reader = readBack (recordings()[0]);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 10 * 512);
}

TEST_F (RecordingTest, LostAudioIsNamed)
{
    auto& m = openRecorder();
    m.toggleRecording();
    engine.recordedSamples = 90 * 48000;
    engine.lostSamples = 24000;
    m.toggleRecording();
    EXPECT_EQ (m.status, "recorded 1:30 to VARGENTO 2026-10-25 013005.wav, but 0.50 s of it is missing: "
                         "the disk was too slow or full");
}

} // namespace
} // namespace corandel
