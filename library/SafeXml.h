#pragma once

// The settings file, the one outside XML still read with JUCE's parser, is
// checked before the parser sees it: the parser expands DOCTYPE entities
// without a limit, recurses once per nesting level, and loops for ever on a
// processing instruction followed by text inside an element. Collections of
// other programs are streamed through expat instead (importers/XmlStream.h),
// with the same limits.

#include <juce_core/juce_core.h>

#include <memory>

namespace corandel::safexml
{

// Deepest element nesting accepted before the (recursive) parser runs.
constexpr int kMaxDepth = 512;
// Most distinct attribute names accepted: the parser keeps them in a sorted
// array, so its cost grows with their square.
constexpr int kMaxAttributeNames = 1024;

// True when the text is one whole document the parser can take safely.
// When not, `refusal` names a reason of its own (nesting, attribute names),
// or stays empty for text that is simply not XML.
bool accepts (const juce::String& text, juce::String& refusal);

// The document's root element, or null when refused or malformed.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& refusal);

} // namespace corandel::safexml
