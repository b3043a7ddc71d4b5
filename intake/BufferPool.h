#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corandel::bufferpool
{

// Track buffers of 32 MB and more (a 95-second track), kept when their
// track goes for the next one to decode into: a fresh 127 MB buffer has the
// kernel zero every page on first write, which took longer than converting
// a 6-minute WAV into it, and unmapping it costs again.

// Sizes `audio` to two channels of `frames` from a kept buffer when one is
// big enough (and not twice as big), its contents then left from its last
// track; else from a new allocation, which reads as zeros. True for the
// second, false when the caller must write or clear every sample.
bool size (juce::AudioBuffer<float>& audio, int frames);

// Keeps a big buffer of up to 256 MB, moved out of `audio`, while fewer
// than two are kept; any other is left to be freed with its owner.
void giveBack (juce::AudioBuffer<float>& audio);

// Frees what is kept.
void drop();

} // namespace corandel::bufferpool
