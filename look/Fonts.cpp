#include "look/Fonts.h"

#include <cmath>

// The typefaces are compiled in by the resources target; a build narrowed to
// leave it out still links and draws in the system face.
#if __has_include("BinaryData.h")
 #include "BinaryData.h"
 #define CORANDEL_HAS_BINARY_DATA 1
#else
 #define CORANDEL_HAS_BINARY_DATA 0
#endif

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace corandel::look
{
namespace
{
    // Sizes are nominal cap heights; the factors turn them into font heights
    // for each face's proportions. NaN and tiny sizes read as 6.
    float heightFor (float size, float capRatio) noexcept
    {
        const float s = (std::isnan (size) || size < 6.0f) ? 6.0f : size;
        return s * 1.28f / capRatio;
    }

    // JUCE's FreeType typeface dereferences the face it failed to open, so
    // bytes that FreeType cannot read must never reach it.
    bool fontBytesOpen (EmbeddedBytes bytes)
    {
       #if JUCE_LINUX || JUCE_BSD
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        const bool opened = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (bytes.data),
                                                (FT_Long) bytes.size, 0, &face) == 0;
        if (opened)
            FT_Done_Face (face);

        FT_Done_FreeType (library);
        return opened;
       #else
        juce::ignoreUnused (bytes);
        return true;
       #endif
    }
} // namespace

juce::Typeface::Ptr& textFace()
{
    static juce::Typeface::Ptr face;
    return face;
}

juce::Typeface::Ptr& signFace()
{
    static juce::Typeface::Ptr face;
    return face;
}

EmbeddedBytes embeddedResource (const char* resourceName)
{
#if CORANDEL_HAS_BINARY_DATA
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return { data, (size_t) size };
#else
    juce::ignoreUnused (resourceName);
#endif
    return {};
}

juce::Typeface::Ptr typefaceFrom (EmbeddedBytes bytes)
{
    if (bytes.data == nullptr || bytes.size == 0 || ! fontBytesOpen (bytes))
        return {};

    auto face = juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);

    if (face == nullptr || face->getName().isEmpty())
        return {};

    return face;
}

juce::Font font (float size)
{
    const float h = heightFor (size, 0.437f);

    if (textFace() == nullptr)
        return juce::Font (h, juce::Font::plain);

    return juce::Font (textFace()).withHeight (h);
}

juce::Font mono (float size)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", heightFor (size, 0.63f));
}
} // namespace corandel::look
