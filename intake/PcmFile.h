#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace corandel::pcm
{

// Fills `audio` (two channels, already sized) with a plain WAV or AIFF
// file's first frames in one pass from large reads, converting 16, 24 and
// 32-bit integer and 32-bit float samples straight to float. The result is
// bit for bit what `parsed` (JUCE's reader of the same file) would give,
// short reads included, at a fraction of the time. False, with `audio`
// untouched, for any other encoding, or when our own walk of the file's
// chunks finds a layout other than the one `parsed` found: the caller then
// reads it through `parsed`.
bool read (const juce::File& file, const juce::AudioFormatReader& parsed, juce::AudioBuffer<float>& audio);

} // namespace corandel::pcm
