#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

        // False when the text must not reach the parser.
        bool check (bool& tooDeep)
        {
            tooDeep = false;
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
                if (selfClosing)
                {
                    sawRoot = sawRoot || depth == 0;
                    continue;
                }
                if (++depth > detail::kMaxXmlDepth)
                {
                    tooDeep = true;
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

        // Moves past one start tag, honouring quoted attribute values.
        bool skipTag()
        {
            char quote = 0;
            char last = 0;
            for (const char* q = p + 1; q < end; ++q)
            {
                const char c = *q;
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                    continue;
                }
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                {
                    selfClosing = last == '/';
                    p = q + 1;
                    return true;
                }
                if (! juce::CharacterFunctions::isWhitespace (c))
                    last = c;
            }
            return false;
        }
    };
}

juce::File fromFileUrl (const juce::String& location)
{
    auto rest = location;
    if (rest.startsWithIgnoreCase ("file://localhost"))
        rest = rest.substring (16);
    else if (rest.startsWithIgnoreCase ("file://"))
        rest = rest.substring (7);

    rest = juce::URL::removeEscapeChars (rest);

    if (rest.length() > 2 && rest[0] == '/' && rest[2] == ':')
        rest = rest.substring (1);

    return detail::fileFromPath (rest);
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

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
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

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, bool& tooDeep)
{
    XmlShape shape (text);
    if (! shape.check (tooDeep))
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
