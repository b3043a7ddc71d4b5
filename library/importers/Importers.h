#pragma once

#include "library/ImportRecords.h"

#include <juce_core/juce_core.h>

#include <functional>

// Readers of other DJ programs' collections. Each blocks until done, keeps no
// state between calls and only reads: the other program's files are never
// written. Bad input gives fewer tracks or an error text, never an exception.
namespace corandel::importer
{

// A rekordbox collection XML (File > Export Collection in xml format).
// `stop` is asked after each track, and a stopped read gives the error
// "stopped" and nothing else.
ImportResult rekordboxXml (const juce::File& xml);
ImportResult rekordboxXml (const juce::File& xml, const std::function<bool()>& stop);
ImportResult rekordboxXmlText (const juce::String& text);

// Traktor's "collection.nml"; `stop` as above.
ImportResult traktorNml (const juce::File& nml);
ImportResult traktorNml (const juce::File& nml, const std::function<bool()>& stop);
ImportResult traktorNmlText (const juce::String& text);

// A "_Serato_" folder: its "database V2", the crates in "Subcrates" and the
// grids and hot cues inside every track's audio file.
ImportResult serato (const juce::File& seratoFolder);
// As above; `stop` is asked between tracks, and a stopped read gives an error.
ImportResult serato (const juce::File& seratoFolder, const std::function<bool()>& stop);

// Adds the beat grid and hot cues that Serato keeps in an audio file's ID3v2
// tag (MP3, or the "ID3 " chunk of WAV and AIFF). Other files change nothing.
void seratoFromFile (const juce::File& audio, ImportTrack& track);

// The tag colour 0..8 nearest to a 24-bit RGB value.
int tagColourFromRgb (juce::uint32 rgb);

} // namespace corandel::importer
