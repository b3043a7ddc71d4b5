#pragma once

// Fixtures for the importer tests: a scratch folder, byte builders for
// Serato records and ID3 tags, and a fingerprint that proves nothing was
// written.

#include "library/Folders.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace corandel::test
{

using Bytes = std::vector<std::uint8_t>;

inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Points mountedDrives() at the folders directly under a scratch folder
// for the life of the object, so that imports see only drives a test made.
class FakeMounts
{
public:
    explicit FakeMounts (const juce::File& root) { setMountedDrivesRoot (root); }
    ~FakeMounts() { setMountedDrivesRoot ({}); }
};

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder
{
public:
    ScratchFolder()
        // a random name: tests run in several processes at once, and a
        // "next free name" could be picked by two of them
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("corandel-import-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const { return folder; }

    // Writes a file below the folder (creating its folders) and returns it.
    juce::File write (const juce::String& relative, const Bytes& bytes) const
    {
        const auto file = folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        if (bytes.empty())
        {
            file.deleteFile();   // JUCE deletes the file for empty data, so make it
            file.create();
        }
        else
            file.replaceWithData (bytes.data(), bytes.size());
        return file;
    }

    juce::File write (const juce::String& relative, const juce::String& text) const
    {
        const auto file = folder.getChildFile (relative);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

    // Every file below the folder with its size, time and content hash.
    juce::String fingerprint() const
    {
        juce::StringArray lines;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto f = entry.getFile();
            juce::String line = f.getFullPathName() + " " + juce::String (f.getSize()) + " "
                              + juce::String (f.getLastModificationTime().toMilliseconds());
            if (f.existsAsFile())
            {
                juce::MemoryBlock data;
                f.loadFileAsData (data);
                line << " " << juce::String::toHexString ((juce::int64) juce::DefaultHashFunctions::generateHash (
                                   juce::String::toHexString (data.getData(), (int) data.getSize(), 0), 1 << 30));
            }
            lines.add (line);
        }
        lines.sort (false);
        return lines.joinIntoString ("\n");
    }

private:
    juce::File folder;
};

// A file:// location as rekordbox writes it: every byte outside the
// unreserved set percent-escaped.
inline juce::String fileUrl (const juce::File& file)
{
    juce::String out ("file://localhost");
    const auto path = file.getFullPathName();
    for (const char* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out << (char) c;
        else
            out << "%" << juce::String::toHexString (&c, 1, 0).toUpperCase();
    }
    return out;
}

inline juce::StringArray pathsOf (std::initializer_list<juce::File> files)
{
    juce::StringArray out;
    for (const auto& f : files)
        out.add (f.getFullPathName());
    return out;
}

inline juce::String xmlEscape (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("\"", "&quot;").replace ("<", "&lt;").replace (">", "&gt;");
}

// ---- byte builders ---------------------------------------------------------

inline void putBe32 (Bytes& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) (v >> 24));
    out.push_back ((std::uint8_t) (v >> 16));
    out.push_back ((std::uint8_t) (v >> 8));
    out.push_back ((std::uint8_t) v);
}

inline void putLe32 (Bytes& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) v);
    out.push_back ((std::uint8_t) (v >> 8));
    out.push_back ((std::uint8_t) (v >> 16));
    out.push_back ((std::uint8_t) (v >> 24));
}

inline void putSyncsafe (Bytes& out, std::uint32_t v)
{
    out.push_back ((std::uint8_t) ((v >> 21) & 0x7f));
    out.push_back ((std::uint8_t) ((v >> 14) & 0x7f));
    out.push_back ((std::uint8_t) ((v >> 7) & 0x7f));
    out.push_back ((std::uint8_t) (v & 0x7f));
}

inline void putFloat (Bytes& out, float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    putBe32 (out, bits);
}

inline void append (Bytes& out, const Bytes& more)
{
    out.insert (out.end(), more.begin(), more.end());
}

inline void appendText (Bytes& out, const std::string& text)
{
    out.insert (out.end(), text.begin(), text.end());
}

// UTF-16 big-endian, as Serato stores text.
inline Bytes utf16be (const juce::String& text)
{
    Bytes out;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (std::uint32_t) p.getAndAdvance();
        const auto unit = [&] (std::uint32_t u) { out.push_back ((std::uint8_t) (u >> 8)); out.push_back ((std::uint8_t) u); };
        if (c >= 0x10000)
        {
            c -= 0x10000;
            unit (0xd800 + (c >> 10));
            unit (0xdc00 + (c & 0x3ff));
        }
        else
            unit (c);
    }
    return out;
}

// One Serato record: tag, big-endian length, payload.
inline Bytes record (const char* tag, const Bytes& payload)
{
    Bytes out (tag, tag + 4);
    putBe32 (out, (std::uint32_t) payload.size());
    append (out, payload);
    return out;
}

inline Bytes textRecord (const char* tag, const juce::String& text)
{
    return record (tag, utf16be (text));
}

// The version record both "database V2" and crate files begin with.
inline Bytes seratoVersion (const char* text)
{
    return textRecord ("vrsn", text);
}

// An ID3v2 frame with a 10-byte header.
inline Bytes id3Frame (const char* id, const Bytes& data, int major)
{
    Bytes out (id, id + 4);
    if (major == 4)
        putSyncsafe (out, (std::uint32_t) data.size());
    else
        putBe32 (out, (std::uint32_t) data.size());
    out.push_back (0);
    out.push_back (0);
    append (out, data);
    return out;
}

// A GEOB frame's data with Latin-1 fields.
inline Bytes geobData (const std::string& description, const Bytes& object)
{
    Bytes out { 0 };
    appendText (out, "application/octet-stream");
    out.push_back (0);
    out.push_back (0);   // empty file name
    appendText (out, description);
    out.push_back (0);
    append (out, object);
    return out;
}

// A whole ID3v2 tag around frames, with some padding after them.
inline Bytes id3Tag (const Bytes& frames, int major = 4, int padding = 16)
{
    Bytes out { 'I', 'D', '3', (std::uint8_t) major, 0, 0 };
    putSyncsafe (out, (std::uint32_t) (frames.size() + (std::size_t) padding));
    append (out, frames);
    out.insert (out.end(), (std::size_t) padding, 0);
    return out;
}

// "Serato BeatGrid" object of one marker.
inline Bytes beatGrid1 (float position, float bpm)
{
    Bytes out { 1, 0 };
    putBe32 (out, 1);
    putFloat (out, position);
    putFloat (out, bpm);
    out.push_back (0);   // footer byte Serato writes
    return out;
}

// "Serato BeatGrid" object of two markers.
inline Bytes beatGrid2 (float p0, std::uint32_t beats, float p1, float bpm)
{
    Bytes out { 1, 0 };
    putBe32 (out, 2);
    putFloat (out, p0);
    putBe32 (out, beats);
    putFloat (out, p1);
    putFloat (out, bpm);
    out.push_back (0);
    return out;
}

// One CUE entry of a Markers2 block.
inline Bytes markersCue (int slot, std::uint32_t milliseconds, std::uint32_t length = 13)
{
    Bytes out;
    appendText (out, "CUE");
    out.push_back (0);
    putBe32 (out, length);
    Bytes data { 0, (std::uint8_t) slot };
    putBe32 (data, milliseconds);
    data.resize (length, 0);
    append (out, data);
    return out;
}

inline Bytes markersEntry (const char* type, const Bytes& data)
{
    Bytes out;
    appendText (out, type);
    out.push_back (0);
    putBe32 (out, (std::uint32_t) data.size());
    append (out, data);
    return out;
}

// "Serato Markers2" object: 2 bytes, then the Base64 of the block, as Serato
// writes it with a line break every 72 characters and no padding.
inline Bytes markers2 (const Bytes& entries, bool stripPadding = true)
{
    Bytes block { 1, 1 };
    append (block, entries);
    block.push_back (0);
    auto text = juce::Base64::toBase64 (block.data(), block.size()).toStdString();
    if (stripPadding)
        while (! text.empty() && text.back() == '=')
            text.pop_back();
    Bytes out { 1, 1 };
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (i > 0 && i % 72 == 0)
            out.push_back ('\n');
        out.push_back ((std::uint8_t) text[i]);
    }
    out.push_back (0);
    return out;
}

// A small MP3-like file: the tag, then a few bytes standing for audio.
inline Bytes mp3With (const Bytes& tag)
{
    Bytes out = tag;
    const Bytes frameHeader { 0xff, 0xfb, 0x90, 0x64 };
    for (int i = 0; i < 8; ++i)
        append (out, frameHeader);
    return out;
}

} // namespace corandel::test
