#pragma once

// Shared between the tag readers of intake/; not for use outside them.

#include "intake/FileTags.h"
#include "intake/Utf8.h"

#include <cstdint>

#include <sys/stat.h>

namespace corandel::filetags::detail
{

// Largest ID3v2 tag, MP4 "moov" box and RIFF "LIST" chunk read into memory.
constexpr std::int64_t kMaxId3Size = 67108855;
constexpr std::int64_t kMaxMoovSize = 67108864;
constexpr std::int64_t kMaxListSize = 67108863;

inline std::uint32_t be32 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

inline std::uint32_t le32 (const std::uint8_t* p)
{
    return (std::uint32_t (p[3]) << 24) | (std::uint32_t (p[2]) << 16) | (std::uint32_t (p[1]) << 8) | p[0];
}

inline std::uint32_t be24 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 16) | (std::uint32_t (p[1]) << 8) | p[2];
}

inline std::uint32_t be16 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 8) | p[1];
}

// Four bytes of seven bits each, most significant first.
inline std::uint32_t syncsafe (const std::uint8_t* p)
{
    return (std::uint32_t (p[0] & 0x7f) << 21) | (std::uint32_t (p[1] & 0x7f) << 14)
         | (std::uint32_t (p[2] & 0x7f) << 7) | std::uint32_t (p[3] & 0x7f);
}

// True for a regular file or a link to one; FIFOs and devices would block
// or never end when read.
inline bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// Writes the trimmed value only while the field is still empty.
void setIfEmpty (juce::String& field, const juce::String& value);
void setYearIfEmpty (juce::String& field, const juce::String& value);
void setBpmIfNone (double& bpm, const juce::String& value);

// Bytes as UTF-8 up to the first zero byte; ill-formed sequences become U+FFFD.
juce::String utf8Text (const std::uint8_t* data, size_t size);

// kGenres[index] for 0..147, else empty.
juce::String genreFromIndex (int index);

// Reads the ID3v2 tag that starts at `position` and parses it into `tags`.
bool id3At (juce::InputStream& stream, std::int64_t position, FileTags& tags, bool art);

// The chunks of a RIFF (little-endian sizes) or FORM (big-endian) file:
// ID3 chunks, and in RIFF the LIST INFO names for fields still empty.
void fromChunks (juce::InputStream& stream, std::int64_t fileSize, bool bigEndian, FileTags& tags, bool art);

} // namespace corandel::filetags::detail
