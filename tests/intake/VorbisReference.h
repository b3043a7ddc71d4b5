#pragma once

// libvorbisfile's own plain decode of an Ogg Vorbis file, front to back
// without a seek: the reference a Vorbis decoder must match.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace corandel::test
{

// `declared`, when given, receives the length the granule positions give.
inline juce::AudioBuffer<float> vorbisfileDecode (const juce::File& file, std::int64_t* declared = nullptr)
{
    juce::AudioBuffer<float> audio;
    auto* handle = std::fopen (file.getFullPathName().toRawUTF8(), "rb");
    if (handle == nullptr)
        return audio;
    OggVorbis_File vf;
    if (ov_open_callbacks (handle, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) < 0)
    {
        std::fclose (handle);
        return audio;
    }
    auto channels = ov_info (&vf, -1)->channels;
    if (declared != nullptr)
        *declared = ov_pcm_total (&vf, -1);
    std::vector<std::vector<float>> samples ((size_t) channels);
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        auto n = ov_read_float (&vf, &pcm, 4096, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        for (int c = 0; c < channels; ++c)
            samples[(size_t) c].insert (samples[(size_t) c].end(), pcm[c], pcm[c] + n);
    }
    ov_clear (&vf);  // closes the file too

    audio.setSize (channels, int (samples[0].size()));
    for (int c = 0; c < channels; ++c)
        audio.copyFrom (c, 0, samples[(size_t) c].data(), audio.getNumSamples());
    return audio;
}

} // namespace corandel::test
