/*
 * Builds ID3 tags, boxes and RIFF or FORM chunks in memory so that tests can state their input
 * byte for byte. Each append returns the same Bytes object, so calls chain in file order. The
 * builders take sizes from finished content, so nesting runs from the inside out: frame, then tag,
 * then file. ScratchFolder puts such bytes on disk for tests that need a real file.
 */
#pragma once

// Byte-by-byte builders for tag and container fixtures, and a scratch folder.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace corandel::test
{

struct Bytes
{
    std::vector<std::uint8_t> v;

    Bytes& text (const std::string& s) { v.insert (v.end(), s.begin(), s.end()); return *this; }
    // Keeps the low eight bits, which lets the multi-byte writers pass shifted values unmasked:
    // be16 (0x1234) writes 12, then 34.
    Bytes& u8 (unsigned x) { v.push_back (std::uint8_t (x)); return *this; }
    Bytes& raw (std::initializer_list<unsigned> xs) { for (auto x : xs) u8 (x); return *this; }
    Bytes& be16 (std::uint32_t x) { return u8 (x >> 8).u8 (x); }
    Bytes& be24 (std::uint32_t x) { return u8 (x >> 16).u8 (x >> 8).u8 (x); }
    Bytes& be32 (std::uint32_t x) { return u8 (x >> 24).u8 (x >> 16).u8 (x >> 8).u8 (x); }
    Bytes& le32 (std::uint32_t x) { return u8 (x).u8 (x >> 8).u8 (x >> 16).u8 (x >> 24); }
    // Seven bits go in each byte with the top bit clear, so 300 becomes 00 00 02 2c; bits above
    // the 28th are lost.
    Bytes& syncsafe (std::uint32_t x) { return u8 ((x >> 21) & 0x7f).u8 ((x >> 14) & 0x7f).u8 ((x >> 7) & 0x7f).u8 (x & 0x7f); }
    Bytes& add (const Bytes& other) { v.insert (v.end(), other.v.begin(), other.v.end()); return *this; }
    Bytes& zeros (size_t n) { v.insert (v.end(), n, 0); return *this; }
    size_t size() const { return v.size(); }

    juce::MemoryBlock block() const { return juce::MemoryBlock (v.data(), v.size()); }
};

// One ID3v2 frame: 6-byte header in version 2, 10 bytes in versions 3 and 4.
inline Bytes id3Frame (int version, const std::string& id, const Bytes& content, unsigned flags2 = 0)
{
    Bytes f;
    f.text (id);
    auto n = std::uint32_t (content.size());
    if (version == 2)
        f.be24 (n);
    else
    {
        // Version 4 sizes are syncsafe and version 3 sizes plain, which differ from 128 bytes on.
        version == 4 ? f.syncsafe (n) : f.be32 (n);
        f.u8 (0).u8 (flags2);
    }
    return f.add (content);
}

inline Bytes latin1Frame (int version, const std::string& id, const std::string& value)
{
    return id3Frame (version, id, Bytes().u8 (0).text (value));
}

inline Bytes id3Tag (int version, unsigned flags, const Bytes& body)
{
    Bytes t;
    t.text ("ID3").u8 (version).u8 (0).u8 (flags).syncsafe (std::uint32_t (body.size()));
    return t.add (body);
}

// Box with a 32-bit size.
inline Bytes box (const std::string& type, const Bytes& content)
{
    // The size counts its own eight header bytes: four bytes of content give 12.
    return Bytes().be32 (std::uint32_t (content.size() + 8)).text (type).add (content);
}

// RIFF chunk (little-endian size) and FORM chunk (big-endian), padded to even.
inline Bytes evenChunk (const std::string& id, const Bytes& content, bool bigEndianSize)
{
    Bytes c;
    // Taken before padding: three bytes store a size of 3 but occupy twelve with header and pad.
    const auto size = std::uint32_t (content.size());
    c.text (id);
    bigEndianSize ? c.be32 (size) : c.le32 (size);
    c.add (content);
    if (content.size() % 2 != 0)
        c.u8 (0);
    return c;
}

inline Bytes riffChunk (const std::string& id, const Bytes& content) { return evenChunk (id, content, false); }
inline Bytes formChunk (const std::string& id, const Bytes& content) { return evenChunk (id, content, true); }

// A folder of its own per test, removed afterwards.
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("corandel-intake-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const Bytes& bytes) const
    {
        auto f = folder.getChildFile (name);
        // With no bytes to write, JUCE deletes the file instead of leaving an empty one.
        f.replaceWithData (bytes.v.data(), bytes.v.size());
        return f;
    }
};

} // namespace corandel::test
