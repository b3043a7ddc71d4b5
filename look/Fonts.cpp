#include "look/Fonts.h"
#include "look/FallbackFace.h"

#include <cmath>
#include <optional>
#include <vector>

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
    // Beyond the planes any font fills: a damaged face's claims stop here.
    constexpr unsigned long kHighestCharacter = 0x40000;

    // Sizes are nominal cap heights; the factors turn them into font heights
    // for each face's proportions. NaN and tiny sizes read as 6.
    float heightFor (float size, float capRatio) noexcept
    {
        const float s = (std::isnan (size) || size < 6.0f) ? 6.0f : size;
        return s * 1.28f / capRatio;
    }
} // namespace

std::optional<std::vector<bool>> charactersOf (EmbeddedBytes bytes)
{
   #if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return std::nullopt;

    std::optional<std::vector<bool>> characters;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (bytes.data), (FT_Long) bytes.size, 0, &face) == 0)
    {
        characters.emplace();
        FT_UInt glyph = 0;
        for (auto c = FT_Get_First_Char (face, &glyph); glyph != 0; c = FT_Get_Next_Char (face, c, &glyph))
        {
            if (c >= kHighestCharacter)
                continue;
            if (characters->size() <= c)
                characters->resize (c + 1);
            (*characters)[c] = true;
        }
        FT_Done_Face (face);
    }

    FT_Done_FreeType (library);
    return characters;
   #else
    juce::ignoreUnused (bytes);
    return std::vector<bool> (kHighestCharacter, true);
   #endif
}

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
    if (bytes.data == nullptr || bytes.size == 0)
        return {};
    auto characters = charactersOf (bytes);
    if (! characters)
        return {};

    auto face = juce::Typeface::createSystemTypefaceFor (bytes.data, bytes.size);

    if (face == nullptr || face->getName().isEmpty())
        return {};

    return withFallback (std::move (face), std::move (*characters));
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
