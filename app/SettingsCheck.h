#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// Largest settings file taken as one; the program writes a few kilobytes.
constexpr juce::int64 kMaxSettingsBytes = 16 * 1024 * 1024;

// Runs before juce::PropertiesFile reads the settings file: JUCE's XML parser
// loops for ever on some damaged files and trusts that the text is UTF-8.
// A file that is not strict UTF-8 XML the safe-XML check accepts (or is no
// regular file, or too large) is moved aside as "<name>.damaged-<time>", so
// that the program starts with the default settings and nothing is lost.
// Gives the status text to show then, else the empty text. When the file
// can't be moved, `file` becomes the empty File: the settings then live in
// memory only and the damaged file is never read.
juce::String setAsideDamagedSettings (juce::File& file);

// An XML value read from the settings (such as the audio device set-up),
// parsed only when the same check accepts it.
std::unique_ptr<juce::XmlElement> parseSettingsXml (const juce::String& text);

} // namespace corandel
