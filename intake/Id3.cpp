/*
 * Turns an ID3v2 tag into FileTags fields and supplies the field setters and genre table used
 * along the way. Data flows from id3At, which checks a tag's size and loads it whole, to fromId3,
 * which walks its frames, then to applyFrame, which decodes text or passes pictures to
 * applyPicture. The setters write only into empty fields, so among frames for the same field the
 * first usable value wins, while pictures compete by type. Undoing unsynchronisation has to come
 * before frames are measured in versions 2 and 3, but after it in version 4.
 */
#include "intake/TagText.h"
#include "intake/LeadingNumber.h"

#include <vector>

namespace corandel::filetags
{
namespace
{

// The position in this table is the ID3 genre number, so entries must not be reordered or removed:
// 17 has to stay Rock. The assertion below catches a lost or extra entry, but not a swap.
constexpr const char* kGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk",
    "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
    "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes",
    "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebop", "Latin", "Revival", "Celtic", "Bluegrass",
    "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
    "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Groove",
    "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A Cappella", "Euro-House", "Dancehall", "Goa", "Drum & Bass", "Club-House", "Hardcore",
    "Terror", "Indie", "Britpop", "Afro-Punk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",
    "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "J-Pop", "Synthpop",
};
static_assert (std::size (kGenres) == 148);

bool onlyDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// A digit string as a genre index; leading zeros don't count, and long
// strings are out of range, not overflow.
juce::String genreFromDigits (const juce::String& digits)
{
    auto significant = digits.trimCharactersAtStart ("0");
    if (significant.length() > 3)
        return {};
    return detail::genreFromIndex (significant.getIntValue());
}

// Every byte pair FF 00 becomes FF, in one pass from the start.
juce::MemoryBlock undoUnsync (const std::uint8_t* data, size_t size)
{
    // The output can't outgrow the input, so one allocation is enough and setSize trims it. Only
    // the zero directly after FF is dropped: FF 00 00 becomes FF 00.
    juce::MemoryBlock out (size);
    auto* dest = static_cast<std::uint8_t*> (out.getData());
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
    {
        dest[n++] = data[i];
        if (data[i] == 0xff && i + 1 < size && data[i + 1] == 0x00)
            ++i;
    }
    out.setSize (n);
    return out;
}

juce::String fromCodePoints (std::vector<juce::juce_wchar>& points)
{
    // CharPointer_UTF32 reads up to a zero, so the terminator is added here, in the caller's own
    // vector; an empty vector gives an empty string.
    points.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (points.data()));
}

juce::String latin1 (const std::uint8_t* data, size_t size)
{
    std::vector<juce::juce_wchar> points;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        points.push_back (juce::juce_wchar (data[i]));
    return fromCodePoints (points);
}

// 16-bit units up to the first zero unit; surrogate pairs form one character.
juce::String utf16 (const std::uint8_t* data, size_t size, bool bigEndian)
{
    auto unit = [&] (size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t (data[i]) << 8) | data[i + 1]
                         : (std::uint32_t (data[i + 1]) << 8) | data[i];
    };

    std::vector<juce::juce_wchar> points;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        auto u = unit (i);
        if (u == 0)
            break;
        if (u >= 0xd800 && u < 0xdc00 && i + 3 < size)
        {
            auto low = unit (i + 2);
            if (low >= 0xdc00 && low < 0xe000)
            {
                // D83D DE00 gives 10000 + F400 + 200 = 1F600 in hex; the extra step of 2 keeps the
                // low half from being read again.
                points.push_back (juce::juce_wchar (0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner is no character, so U+FFFD stands in for it.
        points.push_back (u >= 0xd800 && u < 0xe000 ? juce::juce_wchar (0xfffd) : juce::juce_wchar (u));
    }
    return fromCodePoints (points);
}

// A frame's text after its encoding byte; only the first value counts.
juce::String frameText (std::uint8_t encoding, const std::uint8_t* data, size_t size)
{
    switch (encoding)
    {
        // Encoding 1 carries a byte order mark, which is stripped here; without one the text is
        // read as little-endian.
        case 1:
            if (size >= 2 && data[0] == 0xfe && data[1] == 0xff)
                return utf16 (data + 2, size - 2, true).trim();
            if (size >= 2 && data[0] == 0xff && data[1] == 0xfe)
                return utf16 (data + 2, size - 2, false).trim();
            return utf16 (data, size, false).trim();
        case 2:
            return utf16 (data, size, true).trim();
        case 3:
            return detail::utf8Text (data, size).trim();
        default:
            return latin1 (data, size).trim();
    }
}

// Where the data after a description text starts (at most `size`).
size_t skipText (std::uint8_t encoding, const std::uint8_t* data, size_t start, size_t size)
{
    if (encoding == 1 || encoding == 2)
    {
        // Steps by whole units, because a zero byte is half of many characters: in 41 00 00 00,
        // read from 0, the terminator is the pair at 2, not the zero at 1, and the result is 4.
        for (size_t i = start; i + 1 < size; i += 2)
            if (data[i] == 0 && data[i + 1] == 0)
                return i + 2;
        return size;
    }
    for (size_t i = start; i < size; ++i)
        if (data[i] == 0)
            return i + 1;
    return size;
}

struct PictureChoice
{
    // Below all ranks, so the first usable picture is accepted whatever its type.
    int bestRank = -1;
};

void applyPicture (const juce::String& id, const std::uint8_t* c, size_t n, FileTags& tags, PictureChoice& choice)
{
    if (n < 5)
        return;

    // A PIC frame has an encoding byte and a three-letter format, which puts the picture type at
    // 4. APIC has a zero-terminated MIME string instead, so the type follows that zero; with no
    // zero, p stays at n and the frame is dropped.
    size_t p = 4;
    if (id == "APIC")
    {
        p = n;
        for (size_t i = 1; i < n; ++i)
            if (c[i] == 0) { p = i + 1; break; }
    }
    if (p >= n)
        return;

    auto dataStart = skipText (c[0], c, p + 1, n);
    if (dataStart >= n)
        return;

    auto type = c[p];
    // Type 3, the front cover, beats type 0, which beats the rest; on a tie the earlier picture
    // stays.
    int rank = type == 3 ? 2 : (type == 0 ? 1 : 0);
    if (rank <= choice.bestRank)
        return;
    choice.bestRank = rank;
    tags.art.replaceAll (c + dataStart, n - dataStart);
}

void applyFrame (const juce::String& id, const std::uint8_t* c, size_t n, FileTags& tags, bool art, PictureChoice& choice)
{
    if (id == "APIC" || id == "PIC")
    {
        if (art)
            applyPicture (id, c, n, tags, choice);
        return;
    }

    // Needs n of at least 1, which fromId3 ensures by skipping empty frames. Being a lambda, it
    // decodes only for the ids matched below.
    auto text = [&] { return frameText (c[0], c + 1, n - 1); };

    if (id == "TIT2" || id == "TT2")       detail::setIfEmpty (tags.title, text());
    else if (id == "TPE1" || id == "TP1")  detail::setIfEmpty (tags.artist, text());
    else if (id == "TALB" || id == "TAL")  detail::setIfEmpty (tags.album, text());
    else if (id == "TCON" || id == "TCO")  { if (tags.genre.isEmpty()) detail::setIfEmpty (tags.genre, genreName (text())); }
    else if (id == "TYER" || id == "TDRC" || id == "TYE" || id == "TDOR") detail::setYearIfEmpty (tags.year, text());
    else if (id == "TPUB" || id == "TPB")  detail::setIfEmpty (tags.label, text());
    else if (id == "TBPM" || id == "TBP")  detail::setBpmIfNone (tags.bpm, text());
    else if (id == "TKEY" || id == "TKE")  detail::setIfEmpty (tags.key, text());
}

juce::String frameId (const std::uint8_t* p, int length)
{
    juce::String id;
    for (int i = 0; i < length && p[i] != 0; ++i)
        id += juce::String::charToString (juce::juce_wchar (p[i]));
    return id;
}

// Offset of the first frame: after an extended header when the flags say so.
size_t firstFrame (int version, int flags, const std::uint8_t* body, size_t size)
{
    // Version 4 counts the size field's own 4 bytes in the extended header's size, version 3 does
    // not: a stored 6 in version 3 means frames start at 10. The result may lie past the body,
    // which the loop in fromId3 checks.
    if ((version == 3 || version == 4) && (flags & 0x40) != 0 && size >= 4)
        return version == 4 ? size_t (detail::syncsafe (body)) : size_t (detail::be32 (body)) + 4;
    return 0;
}

} // namespace

juce::String genreName (const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithChar ('(') && t.containsChar (')'))
    {
        auto close = t.indexOfChar (')');
        auto inner = t.substring (1, close);
        auto after = t.substring (close + 1).trim();
        if (after.isNotEmpty())
            return after;
        if (onlyDigits (inner))
            return genreFromDigits (inner);
        if (inner == "RX")
            return "Remix";
        if (inner == "CR")
            return "Cover";
    }
    if (onlyDigits (t))
        return genreFromDigits (t);
    return t;
}

void fromId3 (const juce::MemoryBlock& tag, FileTags& tags, bool art)
{
    auto* data = static_cast<const std::uint8_t*> (tag.getData());
    auto total = tag.getSize();
    if (total < 10 || data[0] != 'I' || data[1] != 'D' || data[2] != '3')
        return;

    int version = data[3];
    int flags = data[5];
    if (version < 2 || version > 4)
        return;

    auto declared = size_t (detail::syncsafe (data + 6));
    // The declared size leaves out the 10-byte header; a tag cut short is read as far as its bytes
    // go.
    auto bodySize = std::min (declared, total - 10);

    juce::MemoryBlock resynced;
    const std::uint8_t* body = data + 10;
    // Up to version 3 the flag covers the whole body, and the loop applies the frame sizes to the
    // restored bytes, so this must happen before the walk. Version 4 marks it per frame, below.
    if (version < 4 && (flags & 0x80) != 0)
    {
        resynced = undoUnsync (body, bodySize);
        body = static_cast<const std::uint8_t*> (resynced.getData());
        bodySize = resynced.getSize();
    }

    const size_t header = version == 2 ? 6 : 10;
    const int idLength = version == 2 ? 3 : 4;
    PictureChoice pictures;

    for (auto offset = firstFrame (version, flags, body, bodySize);
         offset <= bodySize && header <= bodySize - offset;)
    {
        auto* h = body + offset;
        // No frame id starts with a zero byte, so this is the padding after the last frame.
        if (h[0] == 0)
            break;

        auto id = frameId (h, idLength);
        size_t size = version == 2 ? detail::be24 (h + 3)
                    : version == 3 ? detail::be32 (h + 4)
                                   : detail::syncsafe (h + 4);
        auto contentStart = offset + header;
        // A frame that claims more than is left ends the walk, since no later offset could be
        // relied on; frames already applied stay.
        if (size > bodySize - contentStart)
            break;
        // Moved on before the skips below, so that each continue reaches the next frame.
        offset = contentStart + size;

        juce::MemoryBlock content (body + contentStart, size);
        // The top two flag bits mean compressed or encrypted content, which can't be decoded here.
        if (version == 3 && h[9] >= 64)
            continue;
        if (version == 4)
        {
            auto frameFlags = h[9];
            if ((frameFlags & 0x0c) != 0)
                continue;
            if ((frameFlags & 0x02) != 0)
                content = undoUnsync (static_cast<const std::uint8_t*> (content.getData()), content.getSize());
            // Bit 01 puts a 4-byte data length ahead of the content; left in, its first byte would
            // be taken for the text encoding.
            if ((frameFlags & 0x01) != 0 && content.getSize() >= 4)
                content.removeSection (0, 4);
        }
        if (content.isEmpty())
            continue;

        applyFrame (id, static_cast<const std::uint8_t*> (content.getData()), content.getSize(), tags, art, pictures);
    }
}

namespace detail
{

void setIfEmpty (juce::String& field, const juce::String& value)
{
    // A blank value leaves the field empty after trimming, so a later source can still fill it.
    if (field.isEmpty())
        field = value.trim();
}

void setYearIfEmpty (juce::String& field, const juce::String& value)
{
    // Cuts a full date down to its year: "2004-05-12" becomes "2004".
    setIfEmpty (field, value.trim().substring (0, 4));
}

void setBpmIfNone (double& bpm, const juce::String& value)
{
    // A tempo of 0 or less counts as none, and infinity or NaN is never stored.
    if (bpm <= 0)
    {
        auto v = leadingDouble (value);
        if (std::isfinite (v))
            bpm = v;
    }
}

juce::String utf8Text (const std::uint8_t* data, size_t size)
{
    size_t n = 0;
    while (n < size && data[n] != 0)
        ++n;
    return utf8::decode (data, n);
}

juce::String genreFromIndex (int index)
{
    if (index < 0 || index >= int (std::size (kGenres)))
        return {};
    return kGenres[index];
}

bool id3At (juce::InputStream& stream, std::int64_t position, std::int64_t room, FileTags& tags, bool art)
{
    std::uint8_t header[10];
    if (! stream.setPosition (position) || stream.read (header, 10) != 10)
        return false;
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3')
        return false;

    std::int64_t size = syncsafe (header + 6);
    if (size >= kMaxId3Size)
        return false;

    // Never ask for more than the chunk holding the tag, or the stream, still
    // holds (the room first: a file's length can cost a system call).
    if (size + 10 > room)
        return false;
    auto total = stream.getTotalLength();
    if (total >= 0 && size + 10 > total - position)
        return false;

    juce::MemoryBlock tag ((size_t) size + 10);
    // Goes back to the start of the tag because fromId3 expects the header too. True only says the
    // tag was loaded whole: fromId3 may still have ignored it for its version.
    if (! stream.setPosition (position) || stream.read (tag.getData(), int (size + 10)) != int (size + 10))
        return false;

    fromId3 (tag, tags, art);
    return true;
}

} // namespace detail
} // namespace corandel::filetags
