/*
 * Walks the containers that wrap FLAC, MP4 and RIFF or FORM audio and collects the text tags and
 * cover art they carry into a FileTags record. Each entry point steps over block headers in a
 * stream, copies a block that may hold tags into memory through readWhole, and hands it to a
 * parser working on a pointer and a length. Those parsers compare every stored length with the
 * bytes left before using it, so a damaged block ends its own walk and what was read before it
 * stays. ID3 chunks are the exception: they are passed on to id3At together with the stream.
 */
#include "intake/TagText.h"

#include <optional>
#include <vector>

namespace corandel::filetags
{
namespace
{

using detail::be16;
using detail::be24;
using detail::be32;
using detail::le32;

// Reads exactly `size` bytes at the stream's position, refusing sizes the
// stream can't hold so that a lying header never causes a big allocation.
bool readWhole (juce::InputStream& stream, std::int64_t size, juce::MemoryBlock& into)
{
    // A negative count means the stream does not know its length; then only the int limit of
    // read() bounds the size. Callers rule out sizes of zero or less beforehand.
    auto remaining = stream.getNumBytesRemaining();
    if (size < 0 || (remaining >= 0 && size > remaining) || size > 0x7fffffff)
        return false;
    into.setSize ((size_t) size);
    // A short read counts as failure, though `into` has already been resized by then, so its
    // contents count only when this returns true.
    return stream.read (into.getData(), int (size)) == int (size);
}

// ---- FLAC --------------------------------------------------------------------

void applyComment (const juce::String& comment, FileTags& tags)
{
    // Splits at the first equals sign, so "TITLE=a=b" gives the value "a=b". Names are upper-cased
    // because their case carries no meaning in Vorbis comments.
    auto eq = comment.indexOfChar ('=');
    if (eq < 0)
        return;
    auto name = comment.substring (0, eq).toUpperCase();
    auto value = comment.substring (eq + 1).trim();
    if (value.isEmpty())
        return;

    if (name == "TITLE")                     detail::setIfEmpty (tags.title, value);
    else if (name == "ARTIST")               detail::setIfEmpty (tags.artist, value);
    else if (name == "ALBUM")                detail::setIfEmpty (tags.album, value);
    else if (name == "GENRE")                { if (tags.genre.isEmpty()) detail::setIfEmpty (tags.genre, genreName (value)); }
    else if (name == "DATE" || name == "YEAR") detail::setYearIfEmpty (tags.year, value);
    else if (name == "ORGANIZATION" || name == "LABEL" || name == "PUBLISHER") detail::setIfEmpty (tags.label, value);
    else if (name == "BPM" || name == "TEMPO") detail::setBpmIfNone (tags.bpm, value);
    else if (name == "INITIALKEY" || name == "KEY") detail::setIfEmpty (tags.key, value);
}

// True when the block held a comment count.
bool vorbisComments (const std::uint8_t* d, size_t n, FileTags& tags)
{
    // Eight bytes are the vendor length and the comment count. With n at least 8, n - 8 cannot
    // wrap, and a vendor text no longer than that leaves the count readable.
    if (n < 8)
        return false;
    std::uint64_t vendor = le32 (d);
    if (vendor > n - 8)
        return false;
    auto count = le32 (d + 4 + vendor);
    std::uint64_t offset = 8 + vendor;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // The stored count is no bound on its own: a huge one stops here once fewer than four
        // bytes are left. offset never passes n, since both steps that advance it are checked
        // first, so the unsigned subtraction cannot wrap.
        if (4 > n - offset)
            break;
        std::uint64_t length = le32 (d + offset);
        offset += 4;
        if (length > n - offset)
            break;
        applyComment (detail::utf8Text (d + offset, (size_t) length), tags);
        offset += length;
    }
    return true;
}

// True when a picture was taken.
bool flacPicture (const std::uint8_t* d, size_t n, FileTags& tags)
{
    // The fixed fields take 32 bytes, with two variable texts between them. For a 10-byte MIME
    // type and no description, the description length lies at 18, the data length at 38 and the
    // picture at 42.
    if (n <= 31)
        return false;
    auto type = be32 (d);
    std::uint64_t mime = be32 (d + 4);
    if (mime > n - 32)
        return false;
    std::uint64_t description = be32 (d + 8 + mime);
    if (description > n - 32 - mime)
        return false;
    std::uint64_t dataStart = 32 + mime + description;
    std::uint64_t length = be32 (d + 28 + mime + description);
    if (length > n - dataStart)
        return false;

    // Type 3 is the front cover: it replaces a picture taken earlier, while other types only fill
    // an empty slot.
    if (tags.art.isEmpty() || type == 3)
    {
        tags.art.replaceAll (d + dataStart, (size_t) length);
        return true;
    }
    return false;
}

// ---- MP4 ---------------------------------------------------------------------

struct Atom
{
    juce::String type;
    size_t begin = 0;  // content, after the header
    // One past the last content byte. Both offsets count from the start of the buffer given to
    // atoms(), not from the parent box, so they can be passed back in with the same data pointer.
    size_t end = 0;
};

juce::String atomType (const std::uint8_t* p)
{
    juce::String type;
    for (int i = 0; i < 4; ++i)
        type += juce::String::charToString (juce::juce_wchar (p[i]));
    return type;
}

// The boxes that lie one after the other between begin and end.
std::vector<Atom> atoms (const std::uint8_t* data, size_t begin, size_t end)
{
    std::vector<Atom> found;
    size_t offset = begin;
    while (offset <= end && end - offset >= 8)
    {
        // A size of 1 announces a 64-bit size after the type, and 0 means the box runs to the end
        // of its parent. The size includes the header: a 24-byte box at 100 has its content from
        // 108 to 124, and the next box starts at 124.
        std::uint64_t size = be32 (data + offset);
        size_t header = 8;
        if (size == 1)
        {
            if (end - offset < 16)
                break;
            size = (std::uint64_t (be32 (data + offset + 8)) << 32) | be32 (data + offset + 12);
            header = 16;
            if (size < 16)
                break;
        }
        else if (size == 0)
        {
            size = end - offset;
        }
        // The lower bound makes every step move forward, and the upper one keeps offset within
        // end. Boxes found before a bad one are still returned.
        if (size < 8 || size < header || size > end - offset)
            break;
        found.push_back ({ atomType (data + offset + 4), offset + header, offset + (size_t) size });
        offset += (size_t) size;
    }
    return found;
}

// Returns a copy, so callers may pass a temporary list.
std::optional<Atom> firstOf (const std::vector<Atom>& list, const char* type)
{
    for (auto& atom : list)
        if (atom.type == type)
            return atom;
    return std::nullopt;
}

void applyItem (const juce::String& type, const std::uint8_t* p, size_t n, FileTags& tags, bool art)
{
    // Decoding waits until a branch asks for it, so a large cover is not converted to text just to
    // be compared by type.
    auto text = [&] { return detail::utf8Text (p, n).trim(); };
    const juce::String copyright = juce::String::charToString (juce::juce_wchar (0xa9));

    // "gnre" counts genres from 1, while the lookup takes an index from 0: a stored 18 asks for
    // index 17.
    if (type == copyright + "nam")                           detail::setIfEmpty (tags.title, text());
    else if (type == copyright + "ART" || type == "aART")    detail::setIfEmpty (tags.artist, text());
    else if (type == copyright + "alb")                      detail::setIfEmpty (tags.album, text());
    else if (type == copyright + "gen")                      detail::setIfEmpty (tags.genre, text());
    else if (type == "gnre" && n >= 2)                       detail::setIfEmpty (tags.genre, detail::genreFromIndex (int (be16 (p)) - 1));
    else if (type == copyright + "day")                      detail::setYearIfEmpty (tags.year, text());
    else if (type == "tmpo" && n >= 2)                       { if (tags.bpm <= 0) tags.bpm = be16 (p); }
    else if (type == "covr" && n > 0 && art && tags.art.isEmpty()) tags.art.replaceAll (p, n);
}

// Follows moov, udta, meta, ilst; a missing level leaves the tags as they are.
void itemList (const std::uint8_t* d, const Atom& moov, FileTags& tags, bool art)
{
    auto top = atoms (d, moov.begin, moov.end);
    auto udta = firstOf (top, "udta");
    if (! udta)
        return;
    auto meta = firstOf (atoms (d, udta->begin, udta->end), "meta");
    if (! meta || meta->end - meta->begin < 4)
        return;
    // meta begins with four bytes of version and flags before its child boxes.
    auto ilst = firstOf (atoms (d, meta->begin + 4, meta->end), "ilst");
    if (! ilst)
        return;

    for (auto& item : atoms (d, ilst->begin, ilst->end))
    {
        // The value sits in a "data" box inside the item, behind eight bytes of type and locale,
        // so the length passed on may be 0.
        auto data = firstOf (atoms (d, item.begin, item.end), "data");
        if (! data || data->end - data->begin < 8)
            continue;
        applyItem (item.type, d + data->begin + 8, data->end - data->begin - 8, tags, art);
    }
}

// ---- RIFF and FORM -------------------------------------------------------------

void infoList (const std::uint8_t* d, size_t n, FileTags& info)
{
    // Skips the "INFO" mark the caller has already compared.
    size_t offset = 4;
    while (offset <= n && n - offset >= 8)
    {
        juce::String id;
        for (int i = 0; i < 4 && d[offset + i] != 0; ++i)
            id += juce::String::charToString (juce::juce_wchar (d[offset + i]));
        std::uint64_t size = le32 (d + offset + 4);
        if (size > n - offset - 8)
            break;
        auto text = detail::utf8Text (d + offset + 8, (size_t) size).trim();

        if (id == "INAM")      detail::setIfEmpty (info.title, text);
        else if (id == "IART") detail::setIfEmpty (info.artist, text);
        else if (id == "IPRD") detail::setIfEmpty (info.album, text);
        else if (id == "IGNR") { if (info.genre.isEmpty()) detail::setIfEmpty (info.genre, genreName (text)); }
        else if (id == "ICRD") detail::setYearIfEmpty (info.year, text);

        // Entries are padded to an even length: 5 bytes of text advance by 14. A missing final pad
        // byte can put offset one past n, which is why the loop tests offset <= n before
        // subtracting.
        offset += 8 + (size_t) size + (size & 1);
    }
}

} // namespace

// Expects the stream at the "fLaC" mark and puts the position back when it is not there. True when
// a comment block or a picture was taken.
bool fromFlac (juce::InputStream& stream, FileTags& tags, bool art)
{
    auto start = stream.getPosition();
    char mark[4];
    if (stream.read (mark, 4) != 4 || memcmp (mark, "fLaC", 4) != 0)
    {
        stream.setPosition (start);
        return false;
    }

    bool found = false;
    while (! stream.isExhausted())
    {
        std::uint8_t header[4];
        if (stream.read (header, 4) != 4)
            break;
        bool last = (header[0] & 0x80) != 0;
        int type = header[0] & 0x7f;
        std::int64_t length = be24 (header + 1);
        auto blockStart = stream.getPosition();

        if (type == 4 || (type == 6 && art))
        {
            juce::MemoryBlock block;
            if (length == 0 || ! readWhole (stream, length, block))
                break;
            auto* d = static_cast<const std::uint8_t*> (block.getData());
            // The parser stands left of the || so that it still runs once something has been
            // found.
            if (type == 4)
                found = vorbisComments (d, block.getSize(), tags) || found;
            else
                found = flacPicture (d, block.getSize(), tags) || found;
        }

        // Seeks from the block's start, so it lands on the next header whether or not this block
        // was read.
        if (last || ! stream.setPosition (blockStart + length))
            break;
    }
    return found;
}

// Steps over the top-level boxes by header alone and loads just the first moov, so the audio data
// is never read.
void fromMp4 (juce::InputStream& stream, FileTags& tags, bool art)
{
    auto total = stream.getTotalLength();
    if (total < 8)
        return;

    std::int64_t offset = 0;
    while (offset <= total - 8)
    {
        std::uint8_t header[16];
        if (! stream.setPosition (offset) || stream.read (header, 8) != 8)
            return;
        std::int64_t size = be32 (header);
        std::int64_t headerSize = 8;
        if (size == 1)
        {
            if (stream.read (header + 8, 8) != 8)
                return;
            auto wide = (std::uint64_t (be32 (header + 8)) << 32) | be32 (header + 12);
            // A larger value would turn negative in the signed offsets below.
            if (wide > std::uint64_t (std::numeric_limits<std::int64_t>::max()))
                return;
            size = std::int64_t (wide);
            headerSize = 16;
        }
        else if (size == 0)
        {
            size = total - offset;
        }
        // Guarantees progress and a content size that is not negative.
        if (size < headerSize)
            return;

        if (memcmp (header + 4, "moov", 4) == 0)
        {
            auto contentSize = size - headerSize;
            juce::MemoryBlock moov;
            if (contentSize < 1 || contentSize > detail::kMaxMoovSize || ! readWhole (stream, contentSize, moov))
                return;
            // The buffer holds the content without its header, so the range starts at 0.
            Atom whole { "moov", 0, moov.getSize() };
            itemList (static_cast<const std::uint8_t*> (moov.getData()), whole, tags, art);
            return;
        }

        // Compares with what is left rather than adding first, since offset + size could overflow
        // for a 64-bit size.
        if (size > total - offset)
            return;
        offset += size;
    }
}

namespace detail
{

// The first chunk follows a 12-byte form header, so 20 bytes is the least that can hold a chunk
// header.
void fromChunks (juce::InputStream& stream, std::int64_t fileSize, bool bigEndian, FileTags& tags, bool art)
{
    if (fileSize <= 19)
        return;

    // Every chunk header is a small read at a new position: buffered, a file
    // of millions of tiny chunks costs one pass over its bytes, and a tag or
    // list is read only from within its own chunk, so no byte is read twice.
    juce::BufferedInputStream buffered (&stream, 65536, false);
    // LIST values are held apart until the walk ends, so ID3 values take precedence whichever
    // chunk comes first.
    FileTags info;
    std::int64_t offset = 12;
    for (;;)
    {
        std::uint8_t header[8];
        if (! buffered.setPosition (offset) || buffered.read (header, 8) != 8)
            break;
        // Held in 64 bits, so a size near 4 GB plus header and padding does not wrap.
        std::int64_t size = bigEndian ? be32 (header + 4) : le32 (header + 4);

        if (memcmp (header, "ID3 ", 4) == 0 || memcmp (header, "id3 ", 4) == 0)
        {
            // Cut to the end of the file; the check closing the loop keeps at least the 8 header
            // bytes ahead of offset, so the result is not negative.
            id3At (buffered, offset + 8, std::min (size, fileSize - offset - 8), tags, art);
        }
        else if (! bigEndian && memcmp (header, "LIST", 4) == 0 && size > 4 && size <= kMaxListSize)
        {
            juce::MemoryBlock list;
            if (buffered.setPosition (offset + 8) && readWhole (buffered, size, list)
                && memcmp (list.getData(), "INFO", 4) == 0)
                infoList (static_cast<const std::uint8_t*> (list.getData()), list.getSize(), info);
        }

        offset += 8 + size + (size & 1);
        if (offset > fileSize || fileSize - offset < 8)
            break;
    }

    setIfEmpty (tags.title, info.title);
    setIfEmpty (tags.artist, info.artist);
    setIfEmpty (tags.album, info.album);
    setIfEmpty (tags.genre, info.genre);
    setIfEmpty (tags.year, info.year);
}

} // namespace detail
} // namespace corandel::filetags
