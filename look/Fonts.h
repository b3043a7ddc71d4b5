#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace corandel::look
{
// The two embedded typefaces; empty until the look and feel is made and
// again once the last one is gone, and empty for good when the embedded bytes
// could not be turned into a face.
juce::Typeface::Ptr& textFace();
juce::Typeface::Ptr& signFace();

// An embedded file's bytes, or null and 0 when the build carries no such
// resource (a build without the resources target, or an unknown name).
struct EmbeddedBytes
{
    const void* data = nullptr;
    size_t size = 0;
};
EmbeddedBytes embeddedResource (const char* resourceName);

// The characters the font file's first face maps to a glyph (JUCE's
// FreeType typeface draws its missing-glyph mark for any other), or nothing
// when FreeType cannot open the bytes: JUCE's typeface dereferences the
// face it failed to open, so such bytes must never reach it.
std::optional<std::vector<bool>> charactersOf (EmbeddedBytes bytes);

// A typeface made from font file bytes, or null when the bytes hold no
// usable face (FreeType hands back a nameless face that draws nothing).
// Characters the face lacks are drawn in a system font (look/FallbackFace.h).
juce::Typeface::Ptr typefaceFrom (EmbeddedBytes bytes);

// Text in the text face and monospaced text for a nominal size.
juce::Font font (float size);
juce::Font mono (float size);
} // namespace corandel::look
