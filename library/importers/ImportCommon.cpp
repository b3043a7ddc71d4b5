#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"
#include "intake/LeadingNumber.h"
#include "intake/Utf8.h"

#include <algorithm>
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
    int hexValue (char c)
    {
        const char lower = (char) (c | 0x20);
        return c >= '0' && c <= '9' ? c - '0' : lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
    }

    bool startsWithNoCase (std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size()
            && std::equal (prefix.begin(), prefix.end(), text.begin(),
                           [] (char p, char t) { return p == (t >= 'A' && t <= 'Z' ? (char) (t - 'A' + 'a') : t); });
    }

    // The path a location spells, before it is looked for: the scheme
    // removed, the escapes decoded as juce::URL::removeEscapeChars does
    // (every "+" a space, every "%" and two hexadecimal digits that byte)
    // and the slash before a drive letter dropped. The bytes are read as
    // UTF-8 by utf8::decode: JUCE's own made a String of them unchecked, and
    // an escaped byte that is no UTF-8 then made its path handling loop for
    // ever (found by fuzzing). Empty for a location too long to be a path.
    juce::String locationPath (std::string_view location)
    {
        if (location.size() > (std::size_t) detail::kMaxLocationChars)
            return {};
        if (startsWithNoCase (location, "file://localhost"))
            location.remove_prefix (16);
        else if (startsWithNoCase (location, "file://"))
            location.remove_prefix (7);

        // Decoding only shortens: the bytes are written in place of a copy
        // of the location, with no check of room per byte.
        std::string bytes (location);
        std::size_t out = 0;
        for (std::size_t i = 0; i < location.size(); ++i)
        {
            const int high = i + 2 < location.size() && location[i] == '%' ? hexValue (location[i + 1]) : -1;
            const int low = high >= 0 ? hexValue (location[i + 2]) : -1;
            if (low >= 0)
            {
                bytes[out++] = (char) (high * 16 + low);
                i += 2;
            }
            else
                bytes[out++] = location[i] == '+' ? ' ' : location[i];
        }
        const std::size_t from = out > 2 && bytes[0] == '/' && bytes[2] == ':' ? 1 : 0;
        return detail::textOf (bytes.data() + from, out - from);
    }

    // Walked from the start: the String's length is counted character by
    // character, once per track.
    bool hasDriveLetter (const juce::String& path)
    {
        auto p = path.getCharPointer();
        const auto first = p.getAndAdvance();
        return juce::CharacterFunctions::isLetter (first) && *p == ':' && (p[1] == '/' || p[1] == '\\');
    }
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
    const auto p = utf8::bytesOf (path);
    const bool absolute = p.substr (0, 1) == "/" || p == "~" || p.substr (0, 2) == "~/";
    if (! absolute)
        return {};
    const auto endsWith = [&p] (std::string_view tail) { return p.size() >= tail.size() && p.substr (p.size() - tail.size()) == tail; };
    if (p.find ("/../") != std::string_view::npos || endsWith ("/.."))
        return {};
    // A path JUCE would leave as it is skips its clean-up, which scans the
    // text several times over (a million tracks in one import).
    const bool clean = p.size() > 1 && p[0] == '/' && p.find ("//") == std::string_view::npos
                    && p.find ("/./") == std::string_view::npos && ! endsWith ("/.") && p.back() != '/';
    return clean ? juce::File::createFileWithoutCheckingPath (path) : juce::File (path);
}

juce::File fileOnDrives (const juce::String& tail, const juce::Array<juce::File>& drives,
                         const juce::String& preferred)
{
    FileProbe probe;
    return fileOnDrives (tail, drives, preferred, probe);
}

juce::File fileOnDrives (const juce::String& tail, const juce::Array<juce::File>& drives,
                         const juce::String& preferred, FileProbe& probe)
{
    const auto onDrive = [&] (const juce::File& drive)
    {
        const auto file = fileFromPath (drive.getFullPathName() + tail);
        return probe.isRegularFile (file) ? file : juce::File();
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
    return resolveLocation (utf8::bytesOf (location), drives);
}

Location resolveLocation (std::string_view location, const juce::Array<juce::File>& drives)
{
    FileProbe probe;
    return resolveLocation (location, drives, probe);
}

Location resolveLocation (std::string_view location, const juce::Array<juce::File>& drives, FileProbe& probe)
{
    const auto path = locationPath (location);
    const auto onDrives = [&path] (const juce::File& file) { return Location { file, true, file != juce::File(), path }; };

    if (hasDriveLetter (path))
    {
        // Another computer's drive: the same folders may be on a drive here.
        return onDrives (fileOnDrives (path.substring (2).replaceCharacter ('\\', '/'), drives, {}, probe));
    }

    const auto plain = fileFromPath (path);
    if (plain == juce::File())
        return {};
    const bool here = probe.isRegularFile (plain);
    if (here || ! path.startsWith ("/Volumes/"))
        return { plain, true, here, path };

    // A drive of a Mac: the drive of that name here first, then the others.
    const auto volume = path.substring (9).upToFirstOccurrenceOf ("/", false, false);
    const auto tail = path.substring (9 + volume.length());
    if (volume.isEmpty() || ! tail.startsWithChar ('/'))
        return { plain, true, false, path };
    const auto found = fileOnDrives (tail, drives, volume, probe);
    return found != juce::File() ? onDrives (found) : Location { plain, true, false, path };
}

juce::String tooLarge (juce::int64 maxBytes)
{
    return "the file is too large (over " + juce::String (maxBytes / (1024 * 1024)) + " MB)";
}

juce::String unreadable (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file))
        return kUnreadableFile;
    return file.getSize() > maxBytes ? tooLarge (maxBytes) : juce::String();
}

bool loadText (const juce::File& file, juce::int64 maxBytes, juce::String& text, juce::String& error)
{
    error = unreadable (file, maxBytes);
    if (error.isNotEmpty())
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
    {
        error = kUnreadableFile;
        return false;
    }
    // The file may have grown since its size was taken; read no more.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
    if ((juce::int64) data.getSize() > maxBytes)
    {
        error = tooLarge (maxBytes);
        return false;
    }
    text = utf8::decodeFile (data.getData(), data.getSize());
    return true;
}

std::size_t asciiPrefix (const char* data, std::size_t size)
{
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= size; i += 8)
    {
        std::memcpy (&word, data + i, 8);
        // A NUL is no text either.
        if ((word & 0x8080808080808080ull) != 0 || ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0)
            break;
    }
    return i;
}

juce::String textOf (const char* data, std::size_t size)
{
    for (auto i = asciiPrefix (data, size); i < size; ++i)
        if (const auto c = (unsigned char) data[i]; c == 0 || c >= 0x80)
            return utf8::decode (data, size);
    // Plain ASCII needs no look at its sequences.
    return size == 0 ? juce::String() : juce::String (data, size);
}

bool isNamed (std::string_view name, const char* upper)
{
    for (std::size_t i = 0; i < name.size(); ++i, ++upper)
    {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? (char) (name[i] - 'a' + 'A') : name[i];
        if (*upper == 0 || c != *upper)
            return false;
    }
    return *upper == 0;
}

double leadingDouble (const juce::String& text)
{
    return corandel::leadingDouble (text);
}

double leadingDouble (const char* text)
{
    return corandel::leadingDouble (std::string_view (text));
}

int leadingInt (const juce::String& text)
{
    return leadingInt (text.toRawUTF8());
}

int leadingInt (const char* text)
{
    const long long v = std::strtoll (text, nullptr, 10);
    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, v);
}

void Gathered::expect (std::int64_t stated, std::int64_t documentBytes)
{
    const auto most = std::min (stated, documentBytes / kFewestBytesPerTrack);
    if (most > (std::int64_t) tracks.capacity())
        tracks.reserve ((std::size_t) most);
}

ImportResult Gathered::take (const juce::String& source)
{
    ImportResult result;
    result.source = source;
    result.tracks = std::move (tracks);
    result.crates = std::move (crates);
    result.missing = missing;
    result.dropped = dropped;
    return result;
}

int countMissing (const ImportResult& result)
{
    int missing = 0;
    for (const auto& track : result.tracks)
        if (! isRegularFile (track.path))
            ++missing;
    return missing;
}

} // namespace detail
} // namespace corandel::importer
