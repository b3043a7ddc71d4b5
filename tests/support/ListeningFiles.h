#pragma once

// Renders that tests leave in the build folder for a person to listen to.

#include <juce_audio_formats/juce_audio_formats.h>

namespace corandel::test
{

// Writes two channels as a 24-bit WAV, replacing the file and making its
// folder. False when the file cannot be written.
inline bool writeListeningWav (const juce::File& file, const float* const* channels, int samples, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromFloatArrays (channels, 2, samples);
}

inline bool writeListeningWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    return audio.getNumChannels() >= 2
        && writeListeningWav (file, audio.getArrayOfReadPointers(), audio.getNumSamples(), rate);
}

} // namespace corandel::test
