// REC: the master into a 24-bit stereo WAV, and what the status line says.

#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "ui/TimeText.h"

#include <cmath>

namespace corandel
{
namespace
{
juce::String seconds (double s)
{
    return juce::String (s, s < 1.0 ? 2 : 1) + " s";
}
} // namespace

void MainComponent::toggleRecording()
{
    if (engine.recording.load())
    {
        finishRecording ({});
        return;
    }

    engine.stopRecording(); // a writer still installed is finished first
    const auto folder = recordingFolder != juce::File() ? recordingFolder : defaultRecordingFolder();
    // a name already taken (two starts within one second, or the hour that
    // repeats when summer time ends) gets the next free name: nothing is replaced
    auto target = openRecording (folder, clock(), engine.deviceRate.load());
    if (target.writer == nullptr)
    {
        say (target.error);
        return;
    }
    const auto file = target.file;
    if (! engine.startRecording (std::move (target.writer), file))
    {
        file.deleteFile(); // the empty file just made, never an earlier one
        say ("can't record to " + file.getFileName());
        return;
    }
    say ("recording to " + file.getFileName());
}

// The time is counted at the file's own rate, which a rate change leaves behind.
void MainComponent::finishRecording (const juce::String& before)
{
    const auto file = engine.recordFile;
    const double rate = std::max (engine.recordRate.load() > 0 ? engine.recordRate.load() : engine.deviceRate.load(), 1.0);
    engine.stopRecording();
    auto text = before + "recorded " + ui::timeText ((double) engine.recordedSamples.load() / rate, false) + " to "
                + file.getFileName();
    if (const auto lost = engine.lostSamples.load(); lost > 0)
        text += ", but " + seconds ((double) lost / rate) + " of it is missing: the disk was too slow or full";
    say (text);
}

void MainComponent::watchRecording()
{
    if (! engine.recording.load())
        return;
    const double now = engine.deviceRate.load(), started = engine.recordRate.load();
    if (started > 0 && now != started)
        finishRecording ("the sound card changed to " + juce::String (juce::roundToInt (now)) + " Hz, so REC stopped: ");
}

} // namespace corandel
