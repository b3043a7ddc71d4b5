#pragma once

#include "intake/Track.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace corandel
{

// Registers every format the program reads: JUCE's WAV, AIFF and FLAC, and
// our FFmpeg reader for Ogg Vorbis, MP3, M4A, AAC, CAF and the AIFF-C files
// JUCE refuses.
void registerFormats (juce::AudioFormatManager& formats);

// The calling thread's own format manager, made and filled on first use.
// Format managers are not shared between threads.
juce::AudioFormatManager& threadFormats();

// Reads a whole audio file into a two-channel float track, named from the
// file name, the reader's metadata and the file's tags. Null with `error`
// naming the file when it can't be read, is empty or runs over 45 minutes.
std::unique_ptr<Track> decode (const juce::File& file,
                               juce::AudioFormatManager& formats,
                               juce::String& error);

// "Artist - Title.ext" into its two halves; without " - " the whole name
// is the title and the artist is empty.
void titleFromFile (const juce::File& file, juce::String& artist, juce::String& title);

} // namespace corandel
