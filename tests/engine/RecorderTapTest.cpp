/*
 * Checks recording from both ends: how a file is named and opened, and what the engine passes on
 * to it while rendering. openRecording yields a writer, a file and an error text; the writer moves
 * into startRecording, process then hands master samples to a buffer, and a disk thread empties
 * that buffer into the writer. recordedSamples and lostSamples count what happened to each chunk.
 * stopRecording has to come before a file is read back or a probe is compared, because it finishes
 * the pending writes. Real WAV files serve for content, a probe writer for full buffers and
 * failing disks.
 */
#include "engine/Engine.h"
#include "support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace corandel
{
namespace
{

// Left is a sine and right a cosine at 1.5 times the frequency, so swapped or doubled channels
// would show up in a sample-by-sample comparison. 6.283185307179586 is 2 pi.
std::shared_ptr<const Track> sineTrack (double seconds, double hz, float amplitude)
{
    auto track = std::make_shared<Track>();
    track->sampleRate = 48000;
    track->audio.setSize (2, (int) (seconds * 48000));
    for (int i = 0; i < track->audio.getNumSamples(); ++i)
    {
        const double t = i / 48000.0;
        track->audio.setSample (0, i, amplitude * (float) std::sin (6.283185307179586 * hz * t));
        track->audio.setSample (1, i, amplitude * (float) std::cos (6.283185307179586 * hz * 1.5 * t));
    }
    track->analysis.bpm = 120;
    return track;
}

// Two decks playing, one of them also in the cue, and a preview: only the
// master may reach the recording.
void playScene (Engine& engine)
{
    // Each track lasts 4 s, 192000 samples, which is longer than the fixed-length renders in these
    // tests, so the decks do not run out during them.
    engine.load (0, sineTrack (4, 220, 0.4f), {});
    engine.load (2, sineTrack (4, 330, 0.3f), {});
    engine.send (Command::make (Cmd::play, 0));
    engine.send (Command::make (Cmd::play, 2));
    engine.params.channels[0].cue = true;
    engine.params.mixerType = (int) MixerType::tubo;
    engine.listen (sineTrack (4, 880, 0.5f), 0.0);
}

struct Outputs
{
    explicit Outputs (int samples, int channels = 4) : buffer (channels, samples) { buffer.clear(); }
    float* const* channels() { return buffer.getArrayOfWritePointers(); }
    juce::AudioBuffer<float> buffer;
};

std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the final true has the stream deleted as well if
    // the file can't be opened as WAV.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

// A writer that keeps nothing but counts what reaches it; it can hold the
// disk thread (to fill the buffer) or fail every write.
struct WriterProbe
{
    // The gate is a manual-reset event: once signalled it stays open for every later write until a
    // test resets it.
    WriterProbe() { gate.signal(); }
    std::atomic<std::int64_t> frames { 0 };
    juce::WaitableEvent gate { true };
    // A plain bool read by the disk thread, so set it before the writer is handed to
    // startRecording. frames is atomic because it changes while recording runs.
    bool fail = false;
};

// The writer only refers to its probe. The tests declare the engine before the probe, so the probe
// dies first; they call stopRecording before that happens.
class ProbeWriter : public juce::AudioFormatWriter
{
public:
    // The base class gets no stream, as nothing is stored. Its format, 48000 Hz and two channels,
    // is what startRecording has to accept.
    explicit ProbeWriter (WriterProbe& p) : juce::AudioFormatWriter (nullptr, "probe", 48000, 2, 32), probe (p)
    {
        usesFloatingPointData = true;
    }
    bool write (const int**, int numSamples) override
    {
        probe.gate.wait();
        if (probe.fail)
            return false;
        probe.frames += numSamples;
        return true;
    }

private:
    WriterProbe& probe;
};

// A random name keeps parallel test runs apart. Declare it first in a test: it is then destroyed
// last, after the writer or engine that may still hold a file open in the folder.
struct TempFolder
{
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("corandel-recorder-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

} // namespace

TEST (RecorderFile, NameFromTheTimeAndNeverAnEarlierFile)
{
    TempFolder temp;
    const juce::Time when (2026, 11, 21, 18, 25, 12, 400, true); // months count from 0
    const auto first = recordingFileFor (temp.folder, when);
    EXPECT_EQ (first.getFileName(), "VARGENTO 2026-12-21 182512.wav");
    EXPECT_EQ (first.getParentDirectory(), temp.folder);

    // The name is taken only once a file exists there: recordingFileFor picks a free name but
    // creates nothing, which is why openRecording below arrives at the same second file again.
    ASSERT_TRUE (first.replaceWithText ("the earlier set"));
    const auto second = recordingFileFor (temp.folder, when);
    EXPECT_NE (second, first);
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (second.getFileName(), "VARGENTO 2026-12-21 182512(2).wav");

    // opening a recording within the same second keeps the earlier one
    auto target = openRecording (temp.folder, when, 48000);
    ASSERT_NE (target.writer, nullptr) << target.error;
    EXPECT_EQ (target.file, second);
    EXPECT_EQ (first.loadFileAsString(), "the earlier set");

    EXPECT_EQ (defaultRecordingFolder().getFileName(), "Recordings");
    EXPECT_EQ (defaultRecordingFolder().getParentDirectory().getFileName(), "TARN CORANDEL");
}

TEST (RecorderFile, TheFileIsWrittenInBlocksOf32768Bytes)
{
    TempFolder temp;
    auto target = openRecording (temp.folder, juce::Time::getCurrentTime(), 48000);
    ASSERT_NE (target.writer, nullptr) << target.error;

    // 3000 frames of 24-bit stereo: 18,000 bytes after the header, over a
    // 16384-byte buffer but inside a 32768-byte one.
    std::vector<int> left (4000, 1 << 20), right (4000, -(1 << 20));
    // JUCE reads the channel list up to the null pointer.
    const int* channels[] = { left.data(), right.data(), nullptr };
    ASSERT_TRUE (target.writer->write (channels, 3000));
    // Even the header is still in the buffer, so the size on disk is 0.
    EXPECT_EQ (target.file.getSize(), 0);

    ASSERT_TRUE (target.writer->write (channels, 4000));   // 42,000 bytes: over the buffer
    // The two writes add up to 7000 frames of 6 bytes. That exceeds 32768, so the buffer has been
    // flushed at least once; the rest follows when the writer is destroyed.
    EXPECT_GT (target.file.getSize(), 0);
    target.writer.reset();
    EXPECT_GE (target.file.getSize(), 42000);
}

TEST (RecorderFile, UnwritableFolderFailsClearlyAndTheEngineRendersOn)
{
    TempFolder temp;
    // A plain file stands where the parent folder would have to be, so creating the folder fails
    // whatever rights the test runs with.
    const auto blocker = temp.folder.getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto folder = blocker.getChildFile ("Recordings");

    auto target = openRecording (folder, juce::Time::getCurrentTime(), 48000);
    EXPECT_EQ (target.writer, nullptr);
    EXPECT_EQ (target.error, "can't write " + target.file.getFullPathName());
    EXPECT_TRUE (target.error.startsWith ("can't write "));
    EXPECT_FALSE (target.file.exists());

    Engine engine;
    playScene (engine);
    // The null writer is passed on as it is: startRecording refuses it and leaves the engine able
    // to render.
    EXPECT_FALSE (engine.startRecording (std::move (target.writer), target.file));
    EXPECT_FALSE (engine.recording.load());
    Outputs out (2048);
    for (int k = 0; k < 5; ++k)
        engine.process (out.channels(), 4, 2048);
    EXPECT_EQ (engine.recordedSamples.load(), 0);
    EXPECT_GT (out.buffer.getMagnitude (0, 0, 2048), 0.01f);
}

TEST (RecorderTap, RecordingEqualsTheMasterOutputTo24Bits)
{
    TempFolder temp;
    Engine engine;
    playScene (engine);
    Outputs warmUp (1024);
    // Rendering once first lets the decks and the preview start, so the recording begins in the
    // middle of playing audio.
    engine.process (warmUp.channels(), 4, 1024);

    // The file must be opened at the engine's own rate, because the tap writes nothing while the
    // two differ.
    auto target = openRecording (temp.folder, juce::Time::getCurrentTime(), engine.deviceRate.load());
    ASSERT_NE (target.writer, nullptr) << target.error;
    ASSERT_TRUE (engine.startRecording (std::move (target.writer), target.file));
    EXPECT_EQ (engine.recordFile, target.file);

    constexpr int blocks = 24, size = 1000;
    juce::AudioBuffer<float> heard (4, blocks * size);
    Outputs out (size);
    for (int k = 0; k < blocks; ++k)
    {
        engine.process (out.channels(), 4, size);
        // All four channels are kept: the master pair to compare with the file, the headphones to
        // show later that they carried something else.
        for (int ch = 0; ch < 4; ++ch)
            heard.copyFrom (ch, k * size, out.buffer, ch, 0, size);
    }
    // Stop first: only then is the file complete. The counters keep their values after the stop.
    engine.stopRecording();
    EXPECT_FALSE (engine.recording.load());
    EXPECT_EQ (engine.recordedSamples.load(), blocks * size);
    EXPECT_EQ (engine.lostSamples.load(), 0);

    auto reader = readWav (target.file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    ASSERT_EQ (reader->lengthInSamples, engine.recordedSamples.load());

    juce::AudioBuffer<float> file (2, blocks * size);
    ASSERT_TRUE (reader->read (&file, 0, blocks * size, 0, true, true));
    // One step of a 24-bit sample is 1/2^23, about 1.2e-7. Two steps leave room for rounding on
    // the way into the file and back.
    const float lsb = 1.0f / 8388608.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blocks * size; ++i)
            ASSERT_NEAR (file.getSample (ch, i), heard.getSample (ch, i), 2 * lsb) << ch << " " << i;

    // the scene was not silent, and the headphones (cue, preview) differ from it
    EXPECT_GT (heard.getMagnitude (0, 0, blocks * size), 0.05f);
    // The file matches the master, so a clear difference on channel 2 proves that cue or preview
    // would have been noticed in the recording.
    float phonesOnly = 0;
    for (int i = 0; i < blocks * size; ++i)
        phonesOnly = std::max (phonesOnly, std::abs (heard.getSample (2, i) - file.getSample (0, i)));
    EXPECT_GT (phonesOnly, 0.05f);
}

TEST (RecorderTap, StopAndStartWhileRenderingGiveTwoCompleteFiles)
{
    TempFolder temp;
    Engine engine;
    playScene (engine);
    std::atomic<bool> running { true };
    // This thread plays the sound card: it renders without a break while the test thread starts
    // and stops recordings, so both calls meet process at arbitrary moments.
    std::thread audio ([&] {
        Outputs out (512);
        while (running.load())
        {
            engine.process (out.channels(), 4, 512);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto when = juce::Time::getCurrentTime();
    juce::File files[2];
    std::int64_t frames[2] = {};
    for (int take = 0; take < 2; ++take)
    {
        auto target = openRecording (temp.folder, when, 48000); // the same second both times
        ASSERT_NE (target.writer, nullptr) << target.error;
        files[take] = target.file;
        ASSERT_TRUE (engine.startRecording (std::move (target.writer), target.file));
        // Chunks are 512 frames, so the wait ends at 40 chunks, 20480 frames, at the earliest. The
        // count has to begin at 0 for each take, or the second file would not match it.
        while (engine.recordedSamples.load() < 20000)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        engine.stopRecording();
        // Read after the stop, when the audio thread can no longer add to the count; an earlier
        // value could fall short of the file.
        frames[take] = engine.recordedSamples.load();
    }
    running = false;
    // The thread uses the engine, so it has to end before the engine goes out of scope.
    audio.join();

    EXPECT_NE (files[0], files[1]);
    for (int take = 0; take < 2; ++take)
    {
        auto reader = readWav (files[take]);
        ASSERT_NE (reader, nullptr) << take;
        EXPECT_EQ (reader->lengthInSamples, frames[take]) << take;
        EXPECT_EQ (frames[take] % 512, 0) << "whole chunks only";
    }
}

TEST (RecorderTap, ChunksTheWriterCannotTakeAreCountedNotHidden)
{
    Engine engine;
    WriterProbe probe;
    probe.gate.reset(); // hold the disk thread: the buffer of 131072 frames fills
    ASSERT_TRUE (engine.startRecording (std::make_unique<ProbeWriter> (probe), {}));
    Outputs out (512);
    // 300 chunks are 153600 frames, more than the buffer holds while the writer is blocked.
    constexpr int chunks = 300;
    for (int k = 0; k < chunks; ++k)
        engine.process (out.channels(), 4, 512);

    EXPECT_GT (engine.lostSamples.load(), 0);
    // Fewer than 131072 frames in whole chunks means at most 255 chunks, 130560 frames, are taken,
    // so at least 45 chunks, 23040 frames, count as lost.
    EXPECT_LT (engine.recordedSamples.load(), (std::int64_t) Engine::kRecorderBuffer);
    EXPECT_EQ (engine.recordedSamples.load() + engine.lostSamples.load(), chunks * 512);
    EXPECT_EQ (engine.lostSamples.load() % 512, 0) << "a chunk goes whole or not at all";

    // Open the gate before stopping: stopRecording waits for the buffered frames to be written,
    // and the writer would otherwise block it for good.
    probe.gate.signal();
    engine.stopRecording();
    EXPECT_EQ (probe.frames.load(), engine.recordedSamples.load());
}

TEST (RecorderTap, FailedDiskWritesAreCounted)
{
    Engine engine;
    WriterProbe probe;
    probe.fail = true;
    ASSERT_TRUE (engine.startRecording (std::make_unique<ProbeWriter> (probe), {}));
    Outputs out (512);
    for (int k = 0; k < 20; ++k)
        engine.process (out.channels(), 4, 512);
    engine.stopRecording();
    // Both counters show all 10240 frames: the buffer accepted them, so they are recorded, and the
    // disk then failed, so they are lost too. The sum equals the rendered length only when the
    // losses come from a full buffer.
    EXPECT_EQ (engine.recordedSamples.load(), 20 * 512);
    EXPECT_EQ (engine.lostSamples.load(), 20 * 512);
    EXPECT_EQ (probe.frames.load(), 0);
}

// The WAV header keeps the rate the recording started at: after the sound
// card changes rate the tap writes nothing, until it runs at that rate again.
TEST (RecorderTap, WritesNothingWhileTheDeviceRunsAtAnotherRate)
{
    Engine engine;
    WriterProbe probe;
    ASSERT_TRUE (engine.startRecording (std::make_unique<ProbeWriter> (probe), {}));
    EXPECT_EQ (engine.recordRate.load(), 48000.0);
    Outputs out (512);
    for (int k = 0; k < 4; ++k)
        engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.recordedSamples.load(), 4 * 512);

    engine.prepare (44100, 512);
    for (int k = 0; k < 4; ++k)
        engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.recordedSamples.load(), 4 * 512);
    // Frames left out because of the rate are not counted as lost.
    EXPECT_EQ (engine.lostSamples.load(), 0);
    EXPECT_TRUE (engine.recording.load()); // the main window stops it and says why

    engine.prepare (48000, 512);
    engine.process (out.channels(), 4, 512);
    EXPECT_EQ (engine.recordedSamples.load(), 5 * 512);
    engine.stopRecording();
    EXPECT_EQ (probe.frames.load(), 5 * 512);
}

TEST (RecorderTap, RefusesMissingOrWideWriters)
{
    Engine engine;
    EXPECT_FALSE (engine.startRecording (nullptr, {}));
    // Its write would succeed, so only the four channels can be the reason for the refusal.
    struct Wide : juce::AudioFormatWriter
    {
        Wide() : juce::AudioFormatWriter (nullptr, "wide", 48000, 4, 16) {}
        bool write (const int**, int) override { return true; }
    };
    EXPECT_FALSE (engine.startRecording (std::make_unique<Wide>(), {}));
    EXPECT_FALSE (engine.recording.load());
}

TEST (RecorderTap, RendersWithoutAllocatingWhileRecording)
{
    TempFolder temp;
    Engine engine;
    playScene (engine);
    engine.params.split = true;
    Outputs out (2000);
    // Loaded tracks and the preview are installed in this block, and opening the file also comes
    // before the trap, so only steady rendering is measured.
    engine.process (out.channels(), 4, 2000);
    auto target = openRecording (temp.folder, juce::Time::getCurrentTime(), 48000);
    ASSERT_NE (target.writer, nullptr);
    ASSERT_TRUE (engine.startRecording (std::move (target.writer), target.file));

    test::AllocationTrap trap;
    for (int i = 0; i < 20; ++i)
        engine.process (out.channels(), 4, 2000);
    trap.disarm();
    EXPECT_EQ (trap.allocations(), 0u);
    EXPECT_EQ (trap.frees(), 0u);
    engine.stopRecording();
    // The 40000 frames fit into the 131072-frame buffer even if the disk thread never ran
    // meanwhile, so none can be dropped.
    EXPECT_EQ (engine.recordedSamples.load(), 20 * 2000);
}

} // namespace corandel
