#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace corandel
{

// Reads audio files through FFmpeg as float, front to back. Each instance
// serves its own extensions and opens them only with the demuxers it is
// given. The length is exact (counted by decoding, since raw ADTS and MP3
// only give an estimate), encoder delay and padding are trimmed as the
// container says (edit lists, the LAME/Xing header, Ogg granule positions),
// and the title and artist go into the reader's metadata. Reading only;
// there is no writer.
//
// With `longestSeconds` above 0, counting stops once the length passes it:
// a longer file then only says that it is longer, without being decoded
// to its end first.
class FfmpegAudioFormat : public juce::AudioFormat
{
public:
    // `demuxers`: FFmpeg's names, comma-separated, e.g. "mov,aac,caf".
    FfmpegAudioFormat (const juce::StringArray& extensions, const char* demuxers, double longestSeconds = 0);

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

private:
    std::string demuxers;
    double longestSeconds;
};

} // namespace corandel
