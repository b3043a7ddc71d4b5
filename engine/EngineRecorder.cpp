#include "engine/Engine.h"

namespace corandel
{
namespace
{

// The file stream gathers this much before each write to the disk.
constexpr size_t kStreamBufferBytes = 32768;

// Stands between the threaded writer and the file's writer, whose failed disk
// writes the threaded writer would otherwise ignore: each failed block is
// counted as lost frames.
class CountingWriter : public juce::AudioFormatWriter
{
public:
    CountingWriter (std::unique_ptr<juce::AudioFormatWriter> inner, std::atomic<std::int64_t>& lostFrames)
        : juce::AudioFormatWriter (nullptr, inner->getFormatName(), inner->getSampleRate(),
                                   (unsigned int) inner->getNumChannels(), (unsigned int) inner->getBitsPerSample()),
          target (std::move (inner)),
          lost (lostFrames)
    {
        usesFloatingPointData = target->isFloatingPoint();
    }

    bool write (const int** samples, int numSamples) override
    {
        if (target->write (samples, numSamples))
            return true;
        lost.fetch_add (numSamples);
        return false;
    }

    bool flush() override { return target->flush(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> target;
    std::atomic<std::int64_t>& lost;
};

} // namespace

bool Engine::startRecording (std::unique_ptr<juce::AudioFormatWriter> writer, const juce::File& file)
{
    // the tap hands the writer two channels, so a wider writer would read past them
    if (writer == nullptr || writer->getNumChannels() < 1 || writer->getNumChannels() > 2)
        return false;

    // A running recording is finished first, so its last frames and failures
    // are never counted against the new file.
    stopRecording();

    const double rate = writer->getSampleRate();
    auto threaded = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        new CountingWriter (std::move (writer), lostSamples), recorderThread, kRecorderBuffer);
    recordFile = file;
    recordedSamples.store (0);
    lostSamples.store (0);
    recordRate.store (rate);
    {
        const juce::SpinLock::ScopedLockType lock (recorderLock);
        recorder = std::move (threaded);
    }
    recording.store (true);
    return true;
}

void Engine::stopRecording()
{
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> finished;
    {
        const juce::SpinLock::ScopedLockType lock (recorderLock);
        finished = std::move (recorder);
    }
    recording.store (false);
    finished.reset(); // writes what is still buffered and completes the WAV
}

// The writer takes the whole chunk or none of it; a chunk it cannot take is
// counted as lost, never silently dropped.
void Engine::recordChunk (int n)
{
    if (n <= 0 || ! recording.load() || deviceRate.load() != recordRate.load())
        return;
    const juce::SpinLock::ScopedTryLockType lock (recorderLock);
    if (! lock.isLocked() || recorder == nullptr)
        return; // a start or stop is swapping the writer
    const float* data[2] = { masterL.data(), masterR.data() };
    if (recorder->write (data, n))
        recordedSamples.fetch_add (n);
    else
        lostSamples.fetch_add (n);
}

// ---- the REC control's file ---------------------------------------------------

juce::File defaultRecordingFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("TARN CORANDEL")
        .getChildFile ("Recordings");
}

juce::File recordingFileFor (const juce::File& folder, juce::Time when)
{
    const auto name = "VARGENTO " + when.formatted ("%Y-%m-%d %H%M%S") + ".wav";
    return folder.getChildFile (name).getNonexistentSibling();
}

RecordingTarget openRecording (const juce::File& folder, juce::Time when, double sampleRate)
{
    RecordingTarget target;
    target.file = recordingFileFor (folder, when);
    const auto cannotWrite = [&target] { target.error = "can't write " + target.file.getFullPathName(); };

    if (! folder.createDirectory())
    {
        cannotWrite();
        return target;
    }
    auto stream = std::make_unique<juce::FileOutputStream> (target.file, kStreamBufferBytes);
    if (! stream->openedOk())
    {
        cannotWrite();
        return target;
    }

    juce::WavAudioFormat wav;
    target.writer.reset (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (target.writer == nullptr)
    {
        stream.reset();
        target.file.deleteFile(); // the empty file this call just made
        target.error = "can't make a WAV at this sample rate";
        return target;
    }
    stream.release(); // the writer owns it now
    return target;
}

} // namespace corandel
