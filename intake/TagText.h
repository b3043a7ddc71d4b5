#pragma once

// Shared between the tag readers of intake/; not for use outside them.

#include "intake/ByteReaders.h"
#include "intake/FileTags.h"
#include "intake/Utf8.h"

#include <cstdint>

namespace corandel::filetags::detail
{

// Largest ID3v2 tag, MP4 "moov" box and RIFF "LIST" chunk read into memory.
constexpr std::int64_t kMaxId3Size = 67108855;
constexpr std::int64_t kMaxMoovSize = 67108864;
constexpr std::int64_t kMaxListSize = 67108863;

using bytes::be16;
using bytes::be24;
using bytes::be32;
using bytes::isRegularFile;
using bytes::le32;
using bytes::syncsafe;

// Writes the trimmed value only while the field is still empty.
void setIfEmpty (juce::String& field, const juce::String& value);
void setYearIfEmpty (juce::String& field, const juce::String& value);
void setBpmIfNone (double& bpm, const juce::String& value);

// Bytes as UTF-8 up to the first zero byte; ill-formed sequences become U+FFFD.
juce::String utf8Text (const std::uint8_t* data, size_t size);

// kGenres[index] for 0..147, else empty.
juce::String genreFromIndex (int index);

// Reads the ID3v2 tag that starts at `position` and parses it into `tags`;
// false, reading nothing more, when it claims more than the `room` bytes
// from there that may hold it (its chunk, or the rest of the file).
bool id3At (juce::InputStream& stream, std::int64_t position, std::int64_t room, FileTags& tags, bool art);

// The chunks of a RIFF (little-endian sizes) or FORM (big-endian) file:
// ID3 chunks, and in RIFF the LIST INFO names for fields still empty.
void fromChunks (juce::InputStream& stream, std::int64_t fileSize, bool bigEndian, FileTags& tags, bool art);

} // namespace corandel::filetags::detail
