#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corandel
{

// Reads M4A, AAC and CAF files through FFmpeg as float. The length is exact
// (counted by decoding, since raw ADTS only gives an estimate), encoder
// priming is trimmed as the container says, and the title and artist go
// into the reader's metadata. Reading only; there is no writer.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

} // namespace corandel
