#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace corandel::importer
{
namespace
{
    // Walks the markup of an XML text before JUCE's parser sees it: refuses
    // a DOCTYPE (JUCE expands its entities recursively, without a limit),
    // nesting deeper than the parser's recursion can take, and text that is
    // cut off or closes more than it opened. Tag names are left to the parser.
    class XmlShape
    {
    public:
        explicit XmlShape (const juce::String& text)
            : p (text.toRawUTF8()), end (p + text.getNumBytesAsUTF8()) {}

        // False when the text must not reach the parser; `refusal` then names
        // a reason of its own, or stays empty for text that is simply not XML.
        bool check (juce::String& refusal)
        {
            int depth = 0;
            while ((p = find (p, "<")) != nullptr)
            {
                if (startsWith ("<!--"))            { skipPast ("-->"); continue; }
                if (startsWith ("<![CDATA["))       { skipPast ("]]>"); continue; }
                if (startsWith ("<!"))              return false;   // DOCTYPE, ENTITY and the like
                if (startsWith ("<?"))              { skipPast ("?>"); continue; }
                if (startsWith ("</"))
                {
                    // A stray end tag or one cut short: not a whole document.
                    if (--depth < 0 || (p = after (">")) == nullptr)
                        return false;
                    if (depth == 0)
                        sawRoot = true;
                    continue;
                }

                if (! skipTag())
                    return false;   // cut off inside a tag
                if (attributeNames.size() > (size_t) detail::kMaxXmlAttributeNames)
                {
                    refusal = "the file uses too many different attribute names to be a collection";
                    return false;
                }
                if (selfClosing)
                {
                    sawRoot = sawRoot || depth == 0;
                    continue;
                }
                if (++depth > detail::kMaxXmlDepth)
                {
                    refusal = "the file nests its elements too deeply to be read";
                    return false;
                }
            }
            // JUCE's parser accepts some documents that end early; the
            // nesting count tells a cut-off file from a whole one.
            return depth == 0 && sawRoot && ! unterminated;
        }

    private:
        const char* p;
        const char* const end;
        bool selfClosing = false;
        bool sawRoot = false;
        bool unterminated = false;
        // JUCE's parser keeps every distinct attribute name in a sorted
        // array, so many names cost it quadratic time; real collections
        // use a few dozen.
        std::unordered_set<std::string_view> attributeNames;

        bool startsWith (const char* s) const
        {
            const auto n = std::strlen (s);
            return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
        }

        const char* find (const char* from, const char* s) const
        {
            if (from == nullptr)
                return nullptr;
            const auto n = std::strlen (s);
            for (const char* q = from; (size_t) (end - q) >= n; ++q)
            {
                q = static_cast<const char*> (std::memchr (q, s[0], (size_t) (end - q)));
                if (q == nullptr || (size_t) (end - q) < n)
                    return nullptr;
                if (std::memcmp (q, s, n) == 0)
                    return q;
            }
            return nullptr;
        }

        const char* after (const char* s) const
        {
            const char* q = find (p, s);
            return q == nullptr ? nullptr : q + std::strlen (s);
        }

        void skipPast (const char* s)
        {
            p = after (s);
            unterminated = unterminated || p == nullptr;
        }

        // Moves past one start tag, honouring quoted attribute values and
        // noting the attribute names (the word before each '=').
        bool skipTag()
        {
            char quote = 0;
            char last = 0;
            const char* word = nullptr;      // start of the word being read
            const char* wordEnd = nullptr;   // end of the last word read
            const char* lastWord = nullptr;
            for (const char* q = p + 1; q < end; ++q)
            {
                const char c = *q;
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                    continue;
                }
                const bool space = juce::CharacterFunctions::isWhitespace (c);
                const bool wordChar = ! space && c != '=' && c != '"' && c != '\'' && c != '>' && c != '/';
                if (wordChar && word == nullptr)
                    word = q;
                if (! wordChar && word != nullptr)
                {
                    lastWord = word;
                    wordEnd = q;
                    word = nullptr;
                }
                if (c == '=' && lastWord != nullptr)
                {
                    attributeNames.emplace (lastWord, (size_t) (wordEnd - lastWord));
                    lastWord = nullptr;
                }

                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    selfClosing = last == '/';
                    p = q + 1;
                    return true;
                }
                if (! space)
                    last = c;
            }
            return false;
        }
    };
}

namespace
{
    // The path a location spells, before it is looked for: the scheme
    // removed, the escapes decoded and the slash before a drive letter
    // dropped. Empty for a location too long to be a path.
    juce::String locationPath (const juce::String& location)
    {
        // JUCE's unescaping takes time quadratic in the text's length.
        if (location.length() > detail::kMaxLocationChars)
            return {};

        auto rest = location;
        if (rest.startsWithIgnoreCase ("file://localhost"))
            rest = rest.substring (16);
        else if (rest.startsWithIgnoreCase ("file://"))
            rest = rest.substring (7);

        rest = juce::URL::removeEscapeChars (rest);

        if (rest.length() > 2 && rest[0] == '/' && rest[2] == ':')
            rest = rest.substring (1);
        return rest;
    }

    bool hasDriveLetter (const juce::String& path)
    {
        return path.length() > 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
            && (path[2] == '/' || path[2] == '\\');
    }
}

juce::File fromFileUrl (const juce::String& location)
{
    return detail::fileFromPath (locationPath (location));
}

int tagColourFromRgb (juce::uint32 rgb)
{
    const float r = (float) ((rgb >> 16) & 0xff);
    const float g = (float) ((rgb >> 8) & 0xff);
    const float b = (float) (rgb & 0xff);
    const float max = std::max ({ r, g, b });
    const float min = std::min ({ r, g, b });

    if (max == 0.0f || (max - min) / max < 0.15f)
        return max / 255.0f > 0.85f ? 8 : 0;

    const float d = max - min;
    float q;
    if (max == r)
        q = (g - b) / d;
    else if (max == g)
        q = 2.0f + (b - r) / d;
    else
        q = 4.0f + (r - g) / d;

    float h = q / 6.0f;
    if (h < 0.0f)
        h += 1.0f;
    h *= 360.0f;

    if (h < 15.0f || h >= 345.0f) return 1;
    if (h < 45.0f)  return 2;
    if (h < 70.0f)  return 3;
    if (h < 170.0f) return 4;
    if (h < 250.0f) return 5;
    if (h < 300.0f) return 6;
    return 7;
}

namespace detail
{

double saneBpm (double bpm)
{
    return std::isfinite (bpm) && bpm > 0.0 && bpm <= kMaxBpm ? bpm : 0.0;
}

double sanePosition (double seconds)
{
    return std::isfinite (seconds) && seconds <= kMaxSeconds ? seconds : -1.0;
}

juce::File fileFromPath (const juce::String& path)
{
    const bool absolute = path.startsWithChar ('/') || path == "~" || path.startsWith ("~/");
    if (! absolute)
        return {};
    if (path == ".." || path.contains ("/../") || path.endsWith ("/.."))
        return {};
    return juce::File (path);
}

juce::File fileOnDrives (const juce::String& tail, const juce::Array<juce::File>& drives,
                         const juce::String& preferred)
{
    const auto onDrive = [&] (const juce::File& drive)
    {
        const auto file = fileFromPath (drive.getFullPathName() + tail);
        return file.existsAsFile() ? file : juce::File();
    };
    if (preferred.isNotEmpty())
        for (const auto& drive : drives)
            if (drive.getFileName() == preferred)
                if (const auto file = onDrive (drive); file != juce::File())
                    return file;
    for (const auto& drive : drives)
        if (drive.getFileName() != preferred || preferred.isEmpty())
            if (const auto file = onDrive (drive); file != juce::File())
                return file;
    return {};
}

Location resolveLocation (const juce::String& location, const juce::Array<juce::File>& drives)
{
    const auto path = locationPath (location);

    if (hasDriveLetter (path))
    {
        // Another computer's drive: the same folders may be on a drive here.
        const auto tail = path.substring (2).replaceCharacter ('\\', '/');
        return { fileOnDrives (tail, drives), true };
    }

    const auto plain = fileFromPath (path);
    if (plain == juce::File())
        return {};
    if (plain.existsAsFile() || ! path.startsWith ("/Volumes/"))
        return { plain, true };

    // A drive of a Mac: the drive of that name here first, then the others.
    const auto volume = path.substring (9).upToFirstOccurrenceOf ("/", false, false);
    const auto tail = path.substring (9 + volume.length());
    if (volume.isEmpty() || ! tail.startsWithChar ('/'))
        return { plain, true };
    const auto found = fileOnDrives (tail, drives, volume);
    return { found != juce::File() ? found : plain, true };
}

bool loadText (const juce::File& file, juce::int64 maxBytes, juce::String& text, juce::String& error)
{
    if (! isRegularFile (file))
    {
        error = "the file cannot be read";
        return false;
    }
    if (file.getSize() > maxBytes)
    {
        error = "the file is too large (over " + juce::String (maxBytes / (1024 * 1024)) + " MB)";
        return false;
    }
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        error = "the file cannot be read";
        return false;
    }
    // The file may have grown since its size was taken; read no more.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes)
    {
        error = "the file is too large (over " + juce::String (maxBytes / (1024 * 1024)) + " MB)";
        return false;
    }
    juce::MemoryInputStream bytes (data, false);
    text = bytes.readEntireStreamAsString();
    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& refusal)
{
    refusal.clear();
    XmlShape shape (text);
    if (! shape.check (refusal))
        return nullptr;
    // Built from text, the document has no input source, so it never opens
    // an external file either.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

bool isNamed (const juce::XmlElement& element, const char* name)
{
    return element.getTagName().equalsIgnoreCase (name);
}

const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* name)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        if (isNamed (*child, name))
            return child;
    return nullptr;
}

double leadingDouble (const juce::String& text)
{
    auto p = text.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (p);
}

int leadingInt (const juce::String& text)
{
    const long long v = std::strtoll (text.toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, v);
}

int countMissing (const ImportResult& result)
{
    int missing = 0;
    for (const auto& track : result.tracks)
        if (track.path.getFullPathName().isEmpty() || ! track.path.existsAsFile())
            ++missing;
    return missing;
}

} // namespace detail
} // namespace corandel::importer
