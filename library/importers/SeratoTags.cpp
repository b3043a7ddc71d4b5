/*
 * Finds the ID3v2 tag of an audio file, loads it in one piece and takes a beat grid and hot cues
 * from its GEOB frames. Control runs from the stream reader, by way of the chunk walk for WAV and
 * AIFF, to the tag loader, the frame walk and the two object parsers. The ImportTrack handed down
 * is the one result; nothing reports failure. A step that meets bad data returns, and what was
 * stored before that point stays.
 */
#include "intake/ByteReaders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    // A tag is read whole into memory; larger ones are not Serato's.
    constexpr std::uint64_t kMaxTagBytes = 64 * 1024 * 1024;
    // Enough for any real WAV or AIFF; stops a file of empty chunks early.
    constexpr int kMaxChunks = 100000;

    using bytes::be32;
    using bytes::le32;
    using bytes::syncsafe;

    // The bytes are assembled first and then copied as bits, so the result does not depend on the
    // machine's byte order: 42 f0 00 00 is 120.0.
    float beFloat (const std::uint8_t* p)
    {
        const std::uint32_t bits = be32 (p);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // End (one past the terminator) of a text field of a GEOB frame starting
    // at `from`, or 0 when the terminator is missing.
    std::size_t fieldEnd (const std::uint8_t* data, std::size_t size, std::size_t from, bool wide)
    {
        // Steps in whole units from the field's start, so the zero halves of two neighbouring
        // characters are not taken for an end. In 41 00 00 00 the terminator is the second pair
        // and the result is 4.
        if (wide)
        {
            for (std::size_t i = from; i + 1 < size; i += 2)
                if (data[i] == 0 && data[i + 1] == 0)
                    return i + 2;
            return 0;
        }
        for (std::size_t i = from; i < size; ++i)
            if (data[i] == 0)
                return i + 1;
        return 0;
    }

    // The frame body is an encoding byte, a MIME type, a file name, a description and then the
    // object. The caller guarantees at least 5 bytes.
    void readGeob (const std::uint8_t* data, std::size_t size, ImportTrack& track)
    {
        // Encodings 1 and 2 are UTF-16 and end with two zero bytes. The MIME type is single-byte
        // text whatever the encoding says.
        const bool wide = data[0] == 1 || data[0] == 2;
        const std::size_t mimeEnd = fieldEnd (data, size, 1, false);
        if (mimeEnd == 0)
            return;
        const std::size_t nameEnd = fieldEnd (data, size, mimeEnd, wide);
        if (nameEnd == 0)
            return;
        const std::size_t descriptionEnd = fieldEnd (data, size, nameEnd, wide);
        if (descriptionEnd == 0 || descriptionEnd >= size)
            return;

        const std::size_t terminator = wide ? 2 : 1;
        // Cannot wrap: a found end lies at least one terminator past the start of the field.
        const std::size_t descriptionLength = descriptionEnd - nameEnd - terminator;
        const char* description = reinterpret_cast<const char*> (data + nameEnd);
        const auto is = [&] (const char* name)
        {
            return descriptionLength == std::strlen (name) && std::memcmp (description, name, descriptionLength) == 0;
        };

        const std::uint8_t* object = data + descriptionEnd;
        const std::size_t objectSize = size - descriptionEnd;
        if (is ("Serato BeatGrid"))
            readSeratoBeatGrid (object, objectSize, track);
        else if (is ("Serato Markers2"))
            readSeratoMarkers2 (object, objectSize, track);
    }

    // The padding sign '=' gives -1 like any foreign character, so decodeBase64 has to test for it
    // separately.
    int base64Value (juce::juce_wchar c)
    {
        if (c >= 'A' && c <= 'Z') return (int) (c - 'A');
        if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 26;
        if (c >= '0' && c <= '9') return (int) (c - '0') + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    }

    bool isBase64Char (std::uint8_t c)
    {
        return base64Value ((juce::juce_wchar) c) >= 0;
    }

    // Walks the frames of a whole tag in memory (header included) and reads
    // the GEOB frames among them.
    void readFrames (const std::uint8_t* tag, std::uint64_t size, ImportTrack& track)
    {
        if (size < 10 || std::memcmp (tag, "ID3", 3) != 0)
            return;
        const int major = tag[3];

        std::uint64_t p = 10;
        if ((tag[5] & 0x40) != 0)
        {
            if (size < 14)
                return;
            // Version 4 counts the size field within the extended header's size, earlier versions
            // leave its 4 bytes out. A stored size of 6 puts the first frame at 16 in version 4
            // and at 20 otherwise.
            p = 10 + (major == 4 ? std::uint64_t (syncsafe (tag + 10)) : std::uint64_t (be32 (tag + 10)) + 4);
        }

        while (p + 10 <= size)
        {
            const std::uint8_t* frame = tag + p;
            if (frame[0] == 0)
                return;   // padding
            // Version 4 uses 7 bits of each size byte: 00 00 02 01 is 257 there and 513 in a plain
            // big-endian size.
            const std::uint64_t frameSize = major == 4 ? syncsafe (frame + 4) : be32 (frame + 4);
            // The loop condition keeps the subtraction from wrapping. A frame that claims more
            // than is left ends the walk.
            if (frameSize > size - p - 10)
                return;
            // The least useful body is 5 bytes: the encoding, three terminators and one byte of
            // object.
            if (std::memcmp (frame, "GEOB", 4) == 0 && frameSize >= 5)
                readGeob (frame + 10, (std::size_t) frameSize, track);
            p += 10 + frameSize;
        }
    }

    // Reads the tag at `offset` of the stream when it fits within `limit`:
    // in one piece, so that its frames, however many, cost no reads of their own.
    void readId3At (juce::InputStream& in, std::uint64_t offset, std::uint64_t limit, ImportTrack& track)
    {
        std::uint8_t head[10];
        if (! in.setPosition ((juce::int64) offset) || in.read (head, 10) != 10 || std::memcmp (head, "ID3", 3) != 0)
            return;
        // The size in the header leaves out the header's own 10 bytes.
        const std::uint64_t total = std::uint64_t (syncsafe (head + 6)) + 10;
        if (total > limit || total > kMaxTagBytes)
            return;
        // A tag cut short by the end of the file is not read at all.
        const auto length = in.getTotalLength();
        if (length < 0 || offset + total > (std::uint64_t) length)
            return;

        // Allocated after the size has been held against the limits and the stream's length, so a
        // false size in the header costs no memory.
        std::vector<std::uint8_t> tag ((std::size_t) total);
        std::memcpy (tag.data(), head, 10);
        // The cap on total keeps this within an int. A short read drops the whole tag.
        if (in.read (tag.data() + 10, (int) (total - 10)) != (int) (total - 10))
            return;
        readFrames (tag.data(), total, track);
    }

    // WAV and AIFF keep the tag in a chunk of its own.
    void readChunks (juce::InputStream& in, std::uint64_t fileSize, bool littleEndian, ImportTrack& track)
    {
        // The first chunk comes after the form's name, its size and its type, 4 bytes each.
        std::uint64_t o = 12;
        for (int chunks = 0; o + 8 <= fileSize && chunks < kMaxChunks; ++chunks)
        {
            std::uint8_t header[8];
            if (! in.setPosition ((juce::int64) o) || in.read (header, 8) != 8)
                return;
            const std::uint32_t size = littleEndian ? le32 (header + 4) : be32 (header + 4);
            if ((std::memcmp (header, "ID3 ", 4) == 0 || std::memcmp (header, "id3 ", 4) == 0) && size > 10)
            {
                // The chunk's size is the limit, so a tag cannot reach into the next chunk. The
                // search ends here even if the tag yields nothing.
                readId3At (in, o + 8, size, track);
                return;
            }
            // Chunks start at even offsets: a size of 7 advances by 8 + 7 + 1 = 16. The sum is
            // 64-bit, so a size near 4 GB cannot turn it back.
            o += 8 + std::uint64_t (size) + (size & 1);
        }
    }
}

namespace detail
{

// After 2 skipped bytes come a marker count and markers of 8 bytes. A marker is a position in
// seconds and then the number of beats to the next one, or the tempo itself when it is the last.
// Tempo and first beat are set together or not at all, which serato() relies on.
void readSeratoBeatGrid (const std::uint8_t* object, std::size_t size, ImportTrack& track)
{
    if (size < 14)
        return;
    const std::uint64_t count = be32 (object + 2);
    // The count is widened to 64 bits, so the product cannot wrap and slip past this check.
    if (count == 0 || size < 6 + 8 * count)
        return;

    const double p0 = beFloat (object + 6);
    double tempo;
    if (count == 1)
        tempo = beFloat (object + 10);
    else
    {
        const double p1 = beFloat (object + 14);
        const std::uint32_t beats = be32 (object + 10);
        // Written so that a NaN position fails too; it also keeps the division below from a zero
        // span.
        if (! (p0 < p1) || beats == 0)
            return;
        // The first span sets the tempo and later markers are not used: 64 beats from 0.5 s to
        // 32.5 s give 64 * 60 / 32 = 120.
        tempo = beats * 60.0 / (p1 - p0);
    }

    // Comparisons fail for NaN; infinities are ruled out by the bounds.
    if (! (tempo >= 40.0 && tempo <= 300.0 && p0 >= -1.0 && p0 <= kMaxSeconds))
        return;
    track.bpm = tempo;
    // A grid may start up to a second before the audio; such a start becomes 0.
    track.firstBeat = p0 > 0 ? p0 : 0.0;
}

// Strict: length and padding must be exact, and line breaks are refused. Empty text succeeds with
// no bytes. After a failure, out may hold the groups decoded before the bad one.
bool decodeBase64 (const juce::String& text, juce::MemoryBlock& out)
{
    out.reset();
    const int length = text.length();
    if (length % 4 != 0)
        return false;

    juce::MemoryOutputStream bytes (out, false);
    auto p = text.getCharPointer();
    for (int group = 0; group < length; group += 4)
    {
        juce::juce_wchar c[4];
        for (auto& ch : c)
            ch = p.getAndAdvance();

        const int v0 = base64Value (c[0]), v1 = base64Value (c[1]);
        int v2 = base64Value (c[2]), v3 = base64Value (c[3]);
        const bool last = group + 4 == length;
        const bool pad2 = c[2] == '=', pad3 = c[3] == '=';
        // '=' may stand in the last group alone, and in third place only when the fourth is '=' as
        // well.
        if (v0 < 0 || v1 < 0 || (v2 < 0 && ! pad2) || (v3 < 0 && ! pad3) || (pad2 && ! pad3) || ((pad2 || pad3) && ! last))
            return false;
        v2 = std::max (v2, 0);
        v3 = std::max (v3, 0);

        // Four 6-bit values make three bytes, less one for each '='. "TWE=" is 19, 22, 4 and 0,
        // which gives 4d 61 00, and the last byte is not written.
        const std::uint32_t bits = (std::uint32_t (v0) << 18) | (std::uint32_t (v1) << 12) | (std::uint32_t (v2) << 6) | std::uint32_t (v3);
        bytes.writeByte ((char) (bits >> 16));
        if (! pad2)
            bytes.writeByte ((char) ((bits >> 8) & 0xff));
        if (! pad3)
            bytes.writeByte ((char) (bits & 0xff));
    }
    bytes.flush();
    return true;
}

void readSeratoMarkers2 (const std::uint8_t* object, std::size_t size, ImportTrack& track)
{
    if (size <= 2)
        return;

    std::string text;
    text.reserve (size);
    // Line breaks and '=' are dropped here, and the padding is rebuilt below to suit the strict
    // decoder.
    for (std::size_t i = 2; i < size && object[i] != 0; ++i)
        if (isBase64Char (object[i]))
            text.push_back ((char) object[i]);
    // One character over holds 6 bits, too few for a byte, so 'A' adds six zero bits. Five
    // characters become six, and then eight with padding.
    if (text.size() % 4 == 1)
        text.push_back ('A');
    while (text.size() % 4 != 0)
        text.push_back ('=');

    juce::MemoryBlock decoded;
    if (! decodeBase64 (juce::String (text.c_str()), decoded) || decoded.getSize() < 3)
        return;

    const auto* block = static_cast<const std::uint8_t*> (decoded.getData());
    const std::size_t blockSize = decoded.getSize();
    // Past 2 leading bytes the block is a run of entries: a name ending in 0, a 4-byte length and
    // the payload.
    std::size_t o = 2;
    while (o < blockSize)
    {
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (block + o, 0, blockSize - o));
        // No terminator or an empty name ends the list; cues found so far stay.
        if (zero == nullptr || zero == block + o)
            return;
        const std::size_t k = (std::size_t) (zero - block);
        if (blockSize < k + 5)
            return;
        const std::size_t length = be32 (block + k + 1);
        if (length > blockSize - (k + 5))
            return;

        // The payload starts at k + 5. Slot and milliseconds reach up to its sixth byte, hence the
        // minimum length.
        if (k - o == 3 && std::memcmp (block + o, "CUE", 3) == 0 && length >= 6)
        {
            const int slot = block[k + 6];
            // Milliseconds to seconds: 00 01 51 80 is 86400, so 86.4 s. A later cue for the same
            // slot overwrites the earlier.
            const double seconds = be32 (block + k + 7) / 1000.0;
            if (slot < 8 && seconds <= kMaxSeconds)
                track.hot[slot] = seconds;
        }
        o = k + 5 + length;
    }
}

void readSeratoId3 (const std::uint8_t* tag, std::size_t size, ImportTrack& track)
{
    readFrames (tag, size, track);
}

void readSeratoStream (juce::InputStream& in, ImportTrack& track)
{
    std::uint8_t head[12];
    if (! in.setPosition (0) || in.read (head, 12) != 12)
        return;
    // A stream that cannot tell its length reports a negative one, which becomes 0 and so rules
    // out any tag.
    const auto fileSize = (std::uint64_t) std::max<juce::int64> (0, in.getTotalLength());

    // A tag at the very start is read directly. RIFF stores chunk sizes little-endian and FORM
    // big-endian, so the first letter picks the byte order.
    if (std::memcmp (head, "ID3", 3) == 0)
        readId3At (in, 0, fileSize, track);
    else if ((std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "FORM", 4) == 0) && fileSize >= 20)
        readChunks (in, fileSize, head[0] == 'R', track);
}

} // namespace detail

void seratoFromFile (const juce::File& audio, ImportTrack& track)
{
    if (! isRegularFile (audio))
        return;
    juce::FileInputStream in (audio);
    if (in.openedOk())
        detail::readSeratoStream (in, track);
}

} // namespace corandel::importer
