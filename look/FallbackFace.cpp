/*
 * Wraps a typeface so that characters it lacks are drawn with system fonts. Text is first checked
 * against the covered characters; if one is missing, the text is cut into runs that share a face,
 * and each run is measured by its own face and scaled. A glyph number is treated as the character
 * itself, so the outline call, which gets nothing but the number, finds the same face again
 * through the same lookup. That lookup tries the faces found so far, then asks fontconfig, and
 * remembers the answer under a lock. The indices it hands out stay valid as long as the wrapper
 * lives.
 */
#include "look/FallbackFace.h"
#include "look/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>
#include <mutex>
#include <unordered_map>

namespace corandel::look
{
namespace
{
    // A system font found for some character, with the characters it has.
    struct SystemFace
    {
        juce::Typeface::Ptr face;
        // The struct has no destructor, and a move leaves the same pointer in both objects. Only
        // the entry that ends up in FallbackFace's list is released, once, by that class's
        // destructor.
        FcCharSet* characters = nullptr;   // owned
        float scale = 1.0f;                // brings its capitals to the embedded face's height
    };

    float capHeight (juce::Typeface& face)
    {
        juce::Path h;
        // Zero stands for a face without an outline for H, which matchingScale takes as nothing to
        // compare.
        return face.getOutlineForGlyph ('H', h) ? h.getBounds().getHeight() : 0.0f;
    }

    // JUCE makes every face one unit high from ascender to descender, so
    // faces of other proportions draw letters of other sizes: the capitals
    // are matched, within reason.
    float matchingScale (juce::Typeface& embedded, juce::Typeface& system)
    {
        const float mine = capHeight (embedded), theirs = capHeight (system);
        if (! (mine > 0 && theirs > 0))
            return 1.0f;
        // Capitals 0.60 high against 0.75 give 0.8; 0.9 against 0.5 would give 1.8 and is held at
        // 1.4.
        return std::clamp (mine / theirs, 0.7f, 1.4f);
    }

    juce::String text (const FcChar8* chars)
    {
        return juce::String (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (chars)));
    }

    // A face from the fonts JUCE lists by family (its own scan of the font
    // folders), or null.
    juce::Typeface::Ptr openByName (const FcChar8* family, const FcChar8* style)
    {
        const auto name = text (family);
        auto face = juce::Typeface::createSystemTypefaceFor (juce::Font (name, style != nullptr ? text (style) : "Regular", 10.0f));
        // JUCE may answer an unknown family with a substitute face, which need not have the
        // character at all, so a face of another name is turned down.
        return face != nullptr && face->getName() == name ? face : nullptr;
    }

    // JUCE's scan leaves out font collections (.ttc, where Debian keeps the
    // CJK faces); the first face of one is read from its file, or null.
    juce::Typeface::Ptr openFirstFaceOf (FcPattern* font)
    {
        constexpr juce::int64 kMostFontBytes = 64 * 1024 * 1024;
        FcChar8* path = nullptr;
        int index = -1;
        // The bytes are later opened without an index, which gives the first face in the file, so
        // a font at any other index would come out as the wrong face.
        if (FcPatternGetString (font, FC_FILE, 0, &path) != FcResultMatch
            || FcPatternGetInteger (font, FC_INDEX, 0, &index) != FcResultMatch || index != 0)
            return nullptr;
        const juce::File file (text (path));
        juce::MemoryBlock bytes;
        // The size is asked before loading, so a file over 64 MiB is never read into memory. The
        // character list itself is dropped here; what counts is that charactersOf could open the
        // data before JUCE is given it.
        if (file.getSize() > kMostFontBytes || ! file.loadFileAsData (bytes)
            || ! charactersOf ({ bytes.getData(), bytes.getSize() }))
            return nullptr;
        auto face = juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
        return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
    }

    // The first font fontconfig ranks for a semi-bold sans-serif face that
    // has `c` and that JUCE can open by its family name.
    std::optional<SystemFace> findSystemFace (juce::juce_wchar c, juce::Typeface& embedded)
    {
        std::optional<SystemFace> found;
        auto* pattern = FcPatternCreate();
        auto* wanted = FcCharSetCreate();
        FcCharSetAddChar (wanted, (FcChar32) c);
        FcPatternAddCharSet (pattern, FC_CHARSET, wanted);
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern, FC_WEIGHT, FC_WEIGHT_SEMIBOLD);
        // Both substitutions have to run before the sort: the first applies the user's font
        // configuration, the second fills in what the pattern leaves open.
        FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        FcResult result = FcResultNoMatch;
        // FcFalse keeps the list untrimmed. Trimming drops fonts that add no new characters to
        // those ranked before them, and one of those may be needed when an earlier font cannot be
        // opened.
        if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
        {
            for (int i = 0; i < fonts->nfont && ! found; ++i)
            {
                FcCharSet* characters = nullptr;
                FcChar8* family = nullptr;
                FcChar8* style = nullptr;
                // The list is ranked by closeness to the whole pattern and can hold fonts without
                // `c`, so each one is asked. The pointers fetched here belong to the font set and
                // are valid only until it is destroyed.
                if (FcPatternGetCharSet (fonts->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch
                    || ! FcCharSetHasChar (characters, (FcChar32) c)
                    || FcPatternGetString (fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
                    continue;
                // The result may be ignored: without a style the pointer stays null and openByName
                // asks for Regular.
                FcPatternGetString (fonts->fonts[i], FC_STYLE, 0, &style);
                auto face = openByName (family, style);
                if (face == nullptr)
                    face = openFirstFaceOf (fonts->fonts[i]);
                if (face == nullptr)
                    continue;
                const float scale = matchingScale (embedded, *face);
                // The scale is worked out beforehand because the move empties `face`. The copied
                // character set holds a reference of its own, which keeps it alive after the font
                // set is destroyed below.
                found = SystemFace { std::move (face), FcCharSetCopy (characters), scale };
            }
            FcFontSetDestroy (fonts);
        }
        FcCharSetDestroy (wanted);
        FcPatternDestroy (pattern);
        return found;
    }

    class FallbackFace final : public juce::Typeface
    {
    public:
        // The base class is initialised first, so the name and style are read while `face` still
        // holds the typeface that is then moved into `embedded`.
        FallbackFace (juce::Typeface::Ptr face, std::vector<bool> coveredCharacters)
            : juce::Typeface (face->getName(), face->getStyle()),
              embedded (std::move (face)), covered (std::move (coveredCharacters))
        {
            // Without this room a later push_back could move the entries while another thread
            // reads one outside the lock.
            systemFaces.reserve (kMostSystemFaces);
        }

        ~FallbackFace() override
        {
            for (auto& system : systemFaces)
                FcCharSetDestroy (system.characters);
        }

        float getAscent() const override { return embedded->getAscent(); }
        float getDescent() const override { return embedded->getDescent(); }
        float getHeightToPointsFactor() const override { return embedded->getHeightToPointsFactor(); }
        bool isHinted() const override { return embedded->isHinted(); }

        float getStringWidth (const juce::String& text) override
        {
            if (coversAll (text))
                return embedded->getStringWidth (text);
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            getGlyphPositions (text, glyphs, offsets);
            // Offsets hold one entry more than there are glyphs, the last being the end of the
            // text and so its width.
            return offsets.isEmpty() ? 0.0f : offsets.getLast();
        }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            if (coversAll (text))
                return embedded->getGlyphPositions (text, glyphs, xOffsets);

            // addRun continues from the last offset, so there must be one before the first run.
            xOffsets.add (0.0f);
            auto run = text.getCharPointer();
            while (! run.isEmpty())
            {
                const int face = faceOf (*run);
                auto end = run;
                // The first character always matches, because faceOf gives a character the same
                // answer every time, so each pass moves on by at least one. If only the middle
                // letter of three is missing from the embedded face, three runs result.
                while (! end.isEmpty() && faceOf (*end) == face)
                    ++end;
                addRun (juce::String (run, end), face, glyphs, xOffsets);
                run = end;
            }
        }

        bool getOutlineForGlyph (int glyph, juce::Path& path) override
        {
            const int face = faceOf ((juce::juce_wchar) glyph);
            if (face < 0)
                return embedded->getOutlineForGlyph (glyph, path);
            const auto& system = systemFaces[(size_t) face];
            if (! system.face->getOutlineForGlyph (glyph, path))
                return false;
            // The same scale is applied to the advances in addRun; changing one alone would make
            // letters overlap or drift apart.
            path.applyTransform (juce::AffineTransform::scale (system.scale));
            return true;
        }

    private:
        bool has (juce::juce_wchar c) const noexcept
        {
            return (size_t) c < covered.size() && covered[(size_t) c];
        }

        bool coversAll (const juce::String& text) const noexcept
        {
            // Takes no lock, since `covered` does not change after construction.
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (! has (*p))
                    return false;
            return true;
        }

        // -1 for the embedded face (also for a character no font has: it
        // draws the embedded face's missing-glyph mark), else the index of a
        // system face. Remembered per character.
        int faceOf (juce::juce_wchar c)
        {
            // Control characters go to the embedded face without a search of the system fonts.
            if (has (c) || c < 32)
                return -1;
            // Held during the fontconfig search as well, so two threads cannot add a face for the
            // same character twice; others asking about uncovered characters wait meanwhile.
            const std::lock_guard<std::mutex> hold (lock);
            if (const auto known = faceByCharacter.find (c); known != faceByCharacter.end())
                return known->second;

            int face = -1;
            // Faces already found come first, in the order they were found, even if fontconfig
            // would rank another higher for this character. That saves a search and a place in the
            // list.
            for (size_t i = 0; i < systemFaces.size() && face < 0; ++i)
                if (FcCharSetHasChar (systemFaces[i].characters, (FcChar32) c))
                    face = (int) i;
            if (face < 0 && systemFaces.size() < kMostSystemFaces)
                if (auto found = findSystemFace (c, *embedded))
                {
                    systemFaces.push_back (std::move (*found));
                    face = (int) systemFaces.size() - 1;
                }
            // A failed search is remembered as -1 too, as is a character that comes up once the
            // list is full, so the slow search runs at most once per character.
            faceByCharacter.emplace (c, face);
            return face;
        }

        void addRun (const juce::String& run, int face, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
        {
            auto* drawer = face < 0 ? embedded.get() : systemFaces[(size_t) face].face.get();
            const float scale = face < 0 ? 1.0f : systemFaces[(size_t) face].scale;
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            drawer->getGlyphPositions (run, runGlyphs, runOffsets);
            const float start = xOffsets.getLast();
            glyphs.addArray (runGlyphs);
            // Starts at 1 because the run's own leading 0 is the offset already in the list. With
            // start 2.0, scale 0.8 and run offsets 0, 0.5, 1.0, the entries added are 2.4 and 2.8.
            for (int i = 1; i < runOffsets.size(); ++i)
                xOffsets.add (start + runOffsets[i] * scale);
        }

        juce::Typeface::Ptr embedded;
        std::vector<bool> covered;
        // Found faces are only ever added, within the reserved room, so a
        // painter reads one it was told of while another thread adds the next.
        static constexpr size_t kMostSystemFaces = 64;
        std::mutex lock;
        std::unordered_map<juce::juce_wchar, int> faceByCharacter;
        std::vector<SystemFace> systemFaces;
    };
} // namespace

juce::Typeface::Ptr withFallback (juce::Typeface::Ptr face, std::vector<bool> covered)
{
    // The constructor reads the face's name, so a null face is handed back before it gets there.
    if (face == nullptr)
        return face;
    return new FallbackFace (std::move (face), std::move (covered));
}
} // namespace corandel::look
