#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"
#include "intake/LeadingNumber.h"
#include "intake/Utf8.h"
#include "library/SafeXml.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace corandel::importer
{
namespace
{
    // As juce::URL::removeEscapeChars: every "+" a space, every "%" and two
    // hexadecimal digits that byte, the bytes read as UTF-8. JUCE's own makes
    // a String of the bytes unchecked, and an escaped byte that is no UTF-8
    // then made its path handling loop for ever (found by fuzzing).
    juce::String unescape (const juce::String& text)
    {
        const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
        std::string bytes;
        bytes.reserve (s.size());
        for (size_t i = 0; i < s.size(); ++i)
        {
            const int high = i + 2 < s.size() && s[i] == '%' ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[i + 1]) : -1;
            const int low = high >= 0 ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[i + 2]) : -1;
            if (low >= 0)
            {
                bytes.push_back ((char) (high * 16 + low));
                i += 2;
            }
            else
                bytes.push_back (s[i] == '+' ? ' ' : s[i]);
        }
        return utf8::decode (bytes.data(), bytes.size());
    }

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

        rest = unescape (rest);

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
    text = utf8::decodeFile (data.getData(), data.getSize());
    return true;
}

std::unique_ptr<juce::XmlElement> parseXml (const juce::String& text, juce::String& refusal)
{
    return safexml::parse (text, refusal);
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
    return corandel::leadingDouble (text);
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
