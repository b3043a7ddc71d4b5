#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// The names, tempo, key and cover image an audio file carries inside it.
// Every reader fills a field only while it is still empty, so the first
// source that yields a value keeps it.
struct FileTags
{
    juce::String title;
    juce::String artist;
    juce::String album;
    juce::String genre;     // ID3 genre numbers already turned into names
    juce::String year;      // first four characters of the year or date
    juce::String label;
    double bpm = 0;         // 0 = none
    juce::String key;
    juce::MemoryBlock art;  // JPEG or PNG bytes as stored; only when asked for
};

namespace filetags
{

// Fills `tags` from the file's own metadata (container recognised by its
// first bytes, never by its name) and, when `art` is asked for and nothing
// inside gave an image, from a cover image beside the file. Reports nothing.
void read (const juce::File& file, FileTags& tags, bool art);

// "(17)", "17" -> "Rock"; "(4)Eurodisco" -> "Eurodisco"; "(RX)" -> "Remix".
juce::String genreName (const juce::String& text);

// A whole ID3v2.2 / 2.3 / 2.4 tag held in memory, header included.
void fromId3 (const juce::MemoryBlock& tag, FileTags& tags, bool art);

// FLAC metadata blocks from the stream's position. False, with the stream
// put back, when no "fLaC" mark is there.
bool fromFlac (juce::InputStream& stream, FileTags& tags, bool art);

// The iTunes-style item list of an MP4 file.
void fromMp4 (juce::InputStream& stream, FileTags& tags, bool art);

} // namespace filetags
} // namespace corandel
