#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace corandel::test
{

struct RunResult
{
    int exitCode = -1;
    std::string output;
};

// Runs the real program with its own HOME and XDG folders, in a working
// folder, and collects what it prints. All paths are the test's own.
inline RunResult runProgram (const juce::String& args, const juce::File& home, const juce::File& cwd,
                             bool withDisplay = false)
{
    juce::String command = "cd " + cwd.getFullPathName().quoted ('\'') + " && env"
                           + (withDisplay ? juce::String() : juce::String (" -u DISPLAY"))
                           + " HOME=" + home.getFullPathName().quoted ('\'')
                           + " XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName().quoted ('\'')
                           + " XDG_MUSIC_DIR=" + home.getChildFile ("Music").getFullPathName().quoted ('\'')
                           + " " + juce::String (CORANDEL_PROGRAM).quoted ('\'') + " " + args + " 2>/dev/null";
    RunResult result;
    if (FILE* pipe = popen (command.toRawUTF8(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            result.output.append (buffer, n);
        const int status = pclose (pipe);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
    return result;
}

// Writes the audio as a 16-bit WAV at the rate, replacing the file.
inline bool writeWav16 (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A 16-bit stereo WAV of digital silence.
inline bool writeSilentTrack (const juce::File& file, double seconds, double rate = 44100.0)
{
    juce::AudioBuffer<float> audio (2, (int) (seconds * rate));
    audio.clear();
    return writeWav16 (file, audio, rate);
}

// A 16-bit WAV of a kick-like click train at the given tempo.
inline bool writeClickTrack (const juce::File& file, double seconds, double bpm, int channels = 2,
                             double rate = 44100.0)
{
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (channels, total);
    const double beat = 60.0 / bpm * rate;
    for (int i = 0; i < total; ++i)
    {
        const double t = std::fmod (i + 0.25 * beat, beat) / rate; // first beat a quarter beat in
        const float kick = (float) (0.8 * std::exp (-t * 30.0) * std::sin (2 * juce::MathConstants<double>::pi * 55.0 * t));
        const float hat = (float) (0.05 * std::sin (i * 1.3));
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, kick + hat);
    }
    return writeWav16 (file, audio, rate);
}

} // namespace corandel::test
