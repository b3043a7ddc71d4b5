/*
 * Builds small FLAC, MP4, WAV and AIFF files byte by byte and checks which tags and cover art are
 * read from them. The helpers nest: a block, item or chunk builder wraps its payload with a
 * length, a container builder joins the pieces, and readFile writes the result to a scratch folder
 * and reads it back through filetags::read. Two tests call the FLAC and chunk readers on a stream
 * instead, to see the stream position and the number of bytes read. Beside ordinary files there
 * are ones with false lengths, cut ends and deep nesting, where the reader has to return without
 * inventing a title. The last group covers images lying beside the audio file.
 */
#include "intake/FileTags.h"
#include "intake/TagText.h"
#include "FileTagsFixtures.h"
#include "support/CountingStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corandel
{
namespace
{

using test::box;
using test::evenChunk;
using test::Bytes;
using test::formChunk;
using test::id3Frame;
using test::id3Tag;
using test::latin1Frame;
using test::riffChunk;

// ---- FLAC --------------------------------------------------------------------

Bytes flacBlock (unsigned type, const Bytes& content, bool last = false)
{
    // The header is one byte, with the top bit marking the last block and the rest holding the
    // type, then a 24-bit big-endian length. The length leaves out these four header bytes.
    return Bytes().u8 ((last ? 0x80 : 0) | type).be24 (std::uint32_t (content.size())).add (content);
}

Bytes streamInfo()
{
    // 34 bytes is the fixed length of this block. Its zeros describe no real audio, which is
    // enough here because only tags are read.
    return flacBlock (0, Bytes().zeros (34));
}

Bytes vorbisComments (std::initializer_list<std::string> comments)
{
    // Lengths inside this block are little-endian, unlike the big-endian length in the block
    // header around it. The vendor string comes before the comment count.
    Bytes c;
    c.le32 (6).text ("vendor").le32 (std::uint32_t (comments.size()));
    for (auto& comment : comments)
        c.le32 (std::uint32_t (comment.size())).text (comment);
    return flacBlock (4, c);
}

Bytes flacPicture (unsigned type, const std::string& image)
{
    // Text and image lengths are big-endian here, unlike in the comment block. The four numbers
    // after the description are width, height, colour depth and palette size.
    Bytes c;
    c.be32 (type).be32 (10).text ("image/jpeg").be32 (4).text ("desc").be32 (1).be32 (1).be32 (24).be32 (0)
     .be32 (std::uint32_t (image.size())).text (image);
    return flacBlock (6, c);
}

FileTags readFile (const test::ScratchFolder& scratch, const juce::String& name, const Bytes& bytes, bool art = true)
{
    // Starts from empty tags on each call, so a value seen by a test can't be left over from an
    // earlier read.
    FileTags tags;
    filetags::read (scratch.write (name, bytes), tags, art);
    return tags;
}

TEST (FileTagsFlac, VorbisCommentsInAnyCase)
{
    // The first usable value wins: "TITLE=Second" doesn't replace "Intro", and the empty "ALBUM="
    // doesn't clear "Album". "noequals" has no separator and must not stop the comments after it.
    // Genre "(18)" is an ID3 genre number, and the year is cut from the full date.
    test::ScratchFolder scratch;
    Bytes file;
    file.text ("fLaC").add (streamInfo())
        .add (vorbisComments ({ "title=Intro", "ARTIST=  Someone ", "Album=Album", "GENRE=(18)", "DATE=2020-01-02",
                                "ORGANIZATION=Label", "BPM=126", "INITIALKEY=Am", "noequals", "TITLE=Second", "ALBUM=" }))
        .add (flacBlock (1, Bytes().zeros (8), true));
    auto tags = readFile (scratch, "a.flac", file);
    EXPECT_EQ (tags.title, "Intro");
    EXPECT_EQ (tags.artist, "Someone");
    EXPECT_EQ (tags.album, "Album");
    EXPECT_EQ (tags.genre, "Techno");
    EXPECT_EQ (tags.year, "2020");
    EXPECT_EQ (tags.label, "Label");
    EXPECT_EQ (tags.bpm, 126);
    EXPECT_EQ (tags.key, "Am");
}

TEST (FileTagsFlac, OverlongNulInACommentBecomesReplacementCharacters)
{
    // 38 bytes, found by fuzzing: the overlong NUL C0 80 passed the old
    // UTF-8 check and the comment's text was written past its buffer.
    test::ScratchFolder scratch;
    Bytes comment;
    // The comment's 18 bytes are 7 for "TITLE=A", 2 for the overlong NUL and 9 for the rest.
    comment.le32 (0).le32 (1).le32 (18).text ("TITLE=A").raw ({ 0xc0, 0x80 }).text ("BCDEFGHIJ");
    const auto file = Bytes().text ("fLaC").add (flacBlock (4, comment, true));
    ASSERT_EQ (file.size(), 38u);
    // Each of the two bad bytes becomes a three-byte U+FFFD, so the value grows from 12 bytes to
    // 16 and a buffer sized from the input would be too small. The literal is split before
    // "BCDEFGHIJ" because the hex escape would otherwise take in the letters B to F.
    EXPECT_EQ (readFile (scratch, "nul.flac", file).title,
               juce::String (juce::CharPointer_UTF8 ("A\xef\xbf\xbd\xef\xbf\xbd" "BCDEFGHIJ")));
}

TEST (FileTagsFlac, PictureChoice)
{
    test::ScratchFolder scratch;
    // The scratch folder holds no cover image, so an empty result means that no embedded picture
    // was taken.
    auto pictures = [&] (const Bytes& blocks) {
        return readFile (scratch, "p.flac", Bytes().text ("fLaC").add (streamInfo()).add (blocks)).art.toString();
    };
    // Type 3 is the front cover and wins even when it comes second. With no front cover, the first
    // picture stays.
    EXPECT_EQ (pictures (Bytes().add (flacPicture (4, "BACK")).add (flacPicture (3, "FRONT"))), "FRONT");
    EXPECT_EQ (pictures (Bytes().add (flacPicture (4, "BACK1")).add (flacPicture (4, "BACK2"))), "BACK1");
    // An empty comment block ends the walk before the picture.
    EXPECT_EQ (pictures (Bytes().add (flacBlock (4, Bytes())).add (flacPicture (3, "FRONT"))), "");
    // A picture declaring more data than its block holds is skipped.
    auto lying = flacPicture (3, "SHORT");
    // Index 49 is the lowest byte of the image length: 4 bytes of block header, seven 32-bit
    // fields (28), 10 of MIME type, 4 of description, then 3 into the length. The length goes from
    // 5 to 255 with only 5 bytes behind it.
    lying.v[4 + 28 + 10 + 4 + 3] = 0xff;
    EXPECT_EQ (pictures (Bytes().add (lying).add (flacPicture (0, "NEXT"))), "NEXT");

    auto noArt = readFile (scratch, "q.flac", Bytes().text ("fLaC").add (flacPicture (3, "FRONT")), false);
    EXPECT_TRUE (noArt.art.isEmpty());
}

TEST (FileTagsFlac, Id3TagInFrontComesFirst)
{
    test::ScratchFolder scratch;
    // The ID3 picture has type 4, a back cover. Text read from the ID3 tag is kept and FLAC fills
    // in only the missing artist, but art goes by picture type, so the later FLAC front cover
    // replaces the ID3 one.
    Bytes file = id3Tag (3, 0, Bytes().add (latin1Frame (3, "TIT2", "From ID3")).add (id3Frame (3, "APIC",
                     Bytes().u8 (0).text ("image/png").u8 (0).u8 (4).u8 (0).text ("ID3BACK"))));
    file.text ("fLaC").add (vorbisComments ({ "TITLE=From FLAC", "ARTIST=Flac Artist" }))
        .add (flacPicture (4, "FLACBACK")).add (flacPicture (3, "FLACFRONT"));
    auto tags = readFile (scratch, "both.flac", file);
    EXPECT_EQ (tags.title, "From ID3");
    EXPECT_EQ (tags.artist, "Flac Artist");
    EXPECT_EQ (tags.art.toString(), "FLACFRONT");
}

TEST (FileTagsFlac, StreamWithoutMarkIsPutBack)
{
    // The mark sits four bytes in, and the reader must not search for it. Position 0 afterwards
    // lets another reader try the same stream from its start.
    juce::MemoryInputStream stream ("xxxxfLaC", 8, false);
    FileTags tags;
    EXPECT_FALSE (filetags::fromFlac (stream, tags, true));
    EXPECT_EQ (stream.getPosition(), 0);
}

TEST (FileTagsFlac, HostileBlocks)
{
    test::ScratchFolder scratch;
    Bytes hugeVendor;
    // The vendor length runs far past the block, so no comment can be located and the title stays
    // empty.
    hugeVendor.le32 (0xfffffff0).le32 (1).le32 (5).text ("TITLE");
    Bytes hugeComment;
    // The second comment's text starts at offset 25, and 25 + 0xfffffffa wraps to 19 in 32 bits,
    // which would look like a valid end inside the block. The title read before it must survive.
    hugeComment.le32 (0).le32 (2).le32 (9).text ("TITLE=One").le32 (0xfffffffa).text ("ARTIST=x");
    Bytes hugeCount;
    // Four billion comments are declared but one is present, so the loop has to end with the
    // block's bytes and not with the count.
    hugeCount.le32 (0).le32 (0xffffffff).le32 (8).text ("TITLE=Ok");

    auto title = [&] (const Bytes& blocks) {
        return readFile (scratch, "h.flac", Bytes().text ("fLaC").add (blocks), false).title;
    };
    EXPECT_EQ (title (flacBlock (4, hugeVendor)), "");
    EXPECT_EQ (title (flacBlock (4, hugeComment)), "One");
    EXPECT_EQ (title (flacBlock (4, hugeCount)), "Ok");
    // A block longer than the file ends the walk without reading it.
    EXPECT_EQ (title (Bytes().u8 (4).be24 (0xffffff).text ("abc")), "");
    // Only two of the four header bytes are there.
    EXPECT_EQ (title (Bytes().raw ({ 4, 0 })), "");
}

// ---- MP4 ---------------------------------------------------------------------

Bytes item (const std::string& type, const Bytes& payload)
{
    // The value sits in an inner "data" box behind a 32-bit type code and a 32-bit locale. The
    // type code is 1 (text) for numbers and images too, so the reader has to tell the kind of
    // value from the item's name.
    return box (type, box ("data", Bytes().be32 (1).be32 (0).add (payload)));
}

std::string copyright (const char* rest)
{
    // Joined at run time because in one literal the escape would swallow hex digits that follow:
    // "\xa9" directly before "alb" or "day" would take in the "a" or "da".
    return std::string ("\xa9") + rest;
}

Bytes m4a (const Bytes& items, const Bytes& extraTop = {})
{
    auto ilst = box ("ilst", items);
    // "meta" has four bytes of version and flags before its child boxes, unlike "moov" and "udta".
    // A walk that doesn't skip them reads the first child's size from the wrong place.
    auto meta = box ("meta", Bytes().be32 (0).add (box ("hdlr", Bytes().zeros (25))).add (ilst));
    auto moov = box ("moov", Bytes().add (box ("mvhd", Bytes().zeros (100))).add (box ("udta", meta)));
    Bytes file;
    // "mdat" comes before "moov", so the reader has to step over the audio to reach the tags.
    // Boxes passed as extraTop land between "ftyp" and "mdat".
    file.add (box ("ftyp", Bytes().text ("M4A ").be32 (0).text ("isom"))).add (extraTop)
        .add (box ("mdat", Bytes().zeros (64))).add (moov);
    return file;
}

TEST (FileTagsMp4, ReadsTheItemList)
{
    test::ScratchFolder scratch;
    Bytes items;
    items.add (item (copyright ("nam"), Bytes().text (" Title ")))
         .add (item ("aART", Bytes().text ("Album Artist")))
         .add (item (copyright ("ART"), Bytes().text ("Artist")))
         .add (item (copyright ("alb"), Bytes().text ("Album")))
         .add (item (copyright ("day"), Bytes().text ("2018-03-04T00:00:00Z")))
         .add (item ("tmpo", Bytes().be16 (124)))
         .add (item ("covr", Bytes().text ("PNGDATA")))
         .add (item ("gnre", Bytes().be16 (19)));
    auto tags = readFile (scratch, "a.m4a", m4a (items));
    EXPECT_EQ (tags.title, "Title");
    EXPECT_EQ (tags.artist, "Album Artist");
    EXPECT_EQ (tags.album, "Album");
    EXPECT_EQ (tags.year, "2018");
    EXPECT_EQ (tags.bpm, 124);
    EXPECT_EQ (tags.genre, "Techno");
    EXPECT_EQ (tags.art.toString(), "PNGDATA");
}

TEST (FileTagsMp4, FirstGenreItemWins)
{
    test::ScratchFolder scratch;
    auto text = item (copyright ("gen"), Bytes().text ("Deep House"));
    auto number = item ("gnre", Bytes().be16 (19));
    // The text and the number name different genres, so swapping their order shows which item was
    // used.
    EXPECT_EQ (readFile (scratch, "a.m4a", m4a (Bytes().add (text).add (number))).genre, "Deep House");
    EXPECT_EQ (readFile (scratch, "b.m4a", m4a (Bytes().add (number).add (text))).genre, "Techno");
}

TEST (FileTagsMp4, LargeBoxesAndHostileSizes)
{
    test::ScratchFolder scratch;
    auto title = item (copyright ("nam"), Bytes().text ("Found"));

    // A 64-bit sized box before "moov".
    Bytes wide;
    // A size of 1 means that the real size follows the type as 64 bits. Here it is 24: 16 bytes of
    // header and 8 of content.
    wide.be32 (1).text ("free").be32 (0).be32 (24).zeros (8);
    EXPECT_EQ (readFile (scratch, "w.m4a", m4a (title, wide)).title, "Found");

    struct Case { const char* name; Bytes file; };
    Bytes sizeNear4G = m4a (title);
    // "ftyp" takes 20 bytes (8 of header, 12 of content), so byte 20 is the top byte of the "mdat"
    // size, which goes from 72 to 0xff000048. "moov" can then no longer be reached.
    sizeNear4G.v[20] = 0xff;  // "mdat" size becomes near 2^32
    Bytes deep;
    {
        // The title lies under 2000 nested "udta" boxes and never inside "meta" and "ilst", so it
        // must not be found. A reader that recursed at each level would also use up stack here.
        Bytes inner = item (copyright ("nam"), Bytes().text ("Deep"));
        for (int i = 0; i < 2000; ++i)
            inner = box ("udta", inner);
        deep.add (box ("ftyp", Bytes().text ("M4A "))).add (box ("moov", inner));
    }
    Bytes hugeMoov;
    hugeMoov.add (box ("ftyp", Bytes().text ("M4A "))).be32 (0xfffffff0).text ("moov").zeros (32);
    Bytes hugeItem = m4a (Bytes().be32 (0xfffffff0).text (copyright ("nam")).zeros (24));
    Bytes tinyBox;
    // A size of 3 is less than the 8-byte header, so subtracting the header without a check would
    // give a negative or huge content length.
    tinyBox.add (box ("ftyp", Bytes().text ("M4A "))).be32 (3).text ("moov").zeros (32);
    Bytes wideTooSmall;
    // The same case for the wide form, whose header takes 16 bytes while the size says 8.
    wideTooSmall.add (box ("ftyp", Bytes().text ("M4A "))).be32 (1).text ("moov").be32 (0).be32 (8).zeros (32);
    Bytes hugeWide;
    // With all 64 bits set, the size is -1 when taken as signed, and adding it to a position would
    // move the walk backwards.
    hugeWide.add (box ("ftyp", Bytes().text ("M4A "))).be32 (1).text ("free").be32 (0xffffffff).be32 (0xffffffff);

    const Case cases[] = {
        { "size near 2^32", sizeNear4G }, { "deeply nested", deep }, { "huge moov", hugeMoov }, { "huge item", hugeItem },
        { "box smaller than its header", tinyBox }, { "64-bit size too small", wideTooSmall }, { "64-bit size huge", hugeWide },
    };
    for (auto& c : cases)
        EXPECT_TRUE (readFile (scratch, "h.m4a", c.file).title.isEmpty()) << c.name;

    // Nothing is checked about the tags of the cut files; each read only has to return. The first
    // cut is an empty file.
    auto whole = m4a (title);
    for (size_t n = 0; n < whole.size(); n += 3)
    {
        Bytes cut;
        cut.v.assign (whole.v.begin(), whole.v.begin() + long (n));
        readFile (scratch, "cut.m4a", cut);
    }
}

// ---- RIFF and AIFF -------------------------------------------------------------

Bytes info (std::initializer_list<std::pair<std::string, std::string>> entries)
{
    Bytes list;
    list.text ("INFO");
    // Values end in a NUL that is counted in the chunk's length, so the reader has to drop it from
    // the text.
    for (auto& [id, value] : entries)
        list.add (riffChunk (id, Bytes().text (value).u8 (0)));
    return riffChunk ("LIST", list);
}

Bytes wave (const Bytes& chunks)
{
    Bytes body;
    // The format is PCM, mono, 8000 Hz and 16 bits, hence 16000 bytes a second and 2 bytes a
    // frame. The tag chunks come after the audio data, so the walk must pass both standard chunks
    // first.
    body.text ("WAVE").add (riffChunk ("fmt ", Bytes().raw ({ 1, 0, 1, 0 }).le32 (8000).le32 (16000).raw ({ 2, 0, 16, 0 })))
        .add (riffChunk ("data", Bytes().zeros (16))).add (chunks);
    return Bytes().text ("RIFF").le32 (std::uint32_t (body.size())).add (body);
}

TEST (FileTagsRiff, InfoListAndId3Chunk)
{
    test::ScratchFolder scratch;
    auto list = info ({ { "INAM", "Info Title" }, { "IART", "Info Artist" }, { "IPRD", "Info Album" },
                        { "IGNR", "(35)" }, { "ICRD", "1999-12-31" } });
    auto id3 = riffChunk ("id3 ", id3Tag (3, 0, latin1Frame (3, "TIT2", "ID3 Title")));

    // The ID3 title wins in either order, so here it is the source that decides and not which
    // chunk comes first. INFO supplies the fields that the ID3 tag lacks.
    for (auto& order : { Bytes().add (list).add (id3), Bytes().add (id3).add (list) })
    {
        auto tags = readFile (scratch, "a.wav", wave (order));
        EXPECT_EQ (tags.title, "ID3 Title");
        EXPECT_EQ (tags.artist, "Info Artist");
        EXPECT_EQ (tags.album, "Info Album");
        EXPECT_EQ (tags.genre, "House");
        EXPECT_EQ (tags.year, "1999");
    }
}

TEST (FileTagsRiff, OddSizedSubChunksArePadded)
{
    test::ScratchFolder scratch;
    Bytes list;
    // "Odd" is followed by a pad byte that its length of 3 doesn't count. Without skipping it, the
    // next name would be read one byte early and the artist lost.
    list.text ("INFO").text ("INAM").le32 (3).text ("Odd").u8 (0).text ("IART").le32 (4).text ("Even");
    auto tags = readFile (scratch, "odd.wav", wave (riffChunk ("LIST", list)));
    EXPECT_EQ (tags.title, "Odd");
    EXPECT_EQ (tags.artist, "Even");
}

TEST (FileTagsRiff, HostileChunks)
{
    test::ScratchFolder scratch;
    // The length 0xffffffff is odd, and adding the pad byte in 32 bits wraps to 0. The walk would
    // then go on right behind this header, take the eight zeros for an empty chunk and find
    // "Hidden".
    Bytes hugeChunk = wave (Bytes().text ("junk").le32 (0xffffffff).zeros (8).add (info ({ { "INAM", "Hidden" } })));
    Bytes hugeList = wave (Bytes().text ("LIST").le32 (67108863).text ("INFO").zeros (8));
    Bytes hugeSub;
    {
        Bytes list;
        list.text ("INFO").text ("INAM").le32 (0xfffffff0).text ("x");
        hugeSub = wave (riffChunk ("LIST", list));
    }
    // The chunk holds just the tag's 10-byte header, while the tag claims almost the largest size
    // that four 7-bit bytes can express.
    Bytes badId3 = wave (riffChunk ("ID3 ", Bytes().text ("ID3").raw ({ 3, 0, 0 }).syncsafe (0x0ffffff0)));

    for (auto* bytes : { &hugeChunk, &hugeList, &hugeSub, &badId3 })
        EXPECT_TRUE (readFile (scratch, "h.wav", *bytes).title.isEmpty());

    // Every truncation of a good file reads safely.
    auto whole = wave (Bytes().add (info ({ { "INAM", "T" } })).add (riffChunk ("id3 ", id3Tag (3, 0, latin1Frame (3, "TPE1", "A")))));
    for (size_t n = 0; n < whole.size(); ++n)
    {
        Bytes cut;
        cut.v.assign (whole.v.begin(), whole.v.begin() + long (n));
        auto tags = readFile (scratch, "cut.wav", cut);
        // Below 12 bytes the RIFF header with its "WAVE" mark is incomplete. Longer cuts may
        // already contain the title, so for them only the return matters.
        if (n < 12)
            EXPECT_TRUE (tags.title.isEmpty());
    }
}

TEST (FileTagsChunks, TinyId3ChunksClaimingTheRestOfTheFileAreEachReadOnce)
{
    // Thousands of 18-byte ID3 chunks, each tag's header claiming every byte
    // to the end of the file, then one honest tag.
    constexpr int kChunks = 3000;
    for (const bool bigEndian : { false, true })
    {
        Bytes chunks;
        for (int i = 0; i < kChunks; ++i)
            chunks.add (evenChunk ("ID3 ", Bytes().text ("ID3").raw ({ 3, 0, 0 }).zeros (4), bigEndian));
        chunks.add (evenChunk ("ID3 ", id3Tag (3, 0, latin1Frame (3, "TIT2", "Last")), bigEndian));
        Bytes file;
        file.text (bigEndian ? "FORM" : "RIFF");
        // The outer size also counts the four bytes of "AIFF" or "WAVE", which are written after
        // it.
        bigEndian ? file.be32 (std::uint32_t (chunks.size() + 4)) : file.le32 (std::uint32_t (chunks.size() + 4));
        file.text (bigEndian ? "AIFF" : "WAVE").add (chunks);
        for (int i = 0; i < kChunks; ++i)
        {
            // Chunks of 18 bytes follow the 12-byte file header, and each tag starts behind its
            // 8-byte chunk header: the first at byte 20, the second at 38. The claims are filled
            // in afterwards because they depend on the finished file's size, and they leave out
            // the tag's own 10-byte header.
            const size_t tag = 12 + size_t (i) * 18 + 8;
            const auto claim = std::uint32_t (file.size() - tag - 10);
            // ID3 sizes carry seven bits in each byte, with the highest group first: 300 would be
            // stored as 0, 0, 2, 44.
            const std::uint8_t safe[] = { std::uint8_t ((claim >> 21) & 0x7f), std::uint8_t ((claim >> 14) & 0x7f),
                                          std::uint8_t ((claim >> 7) & 0x7f), std::uint8_t (claim & 0x7f) };
            std::copy (std::begin (safe), std::end (safe), file.v.begin() + long (tag + 6));
        }

        test::CountingStream stream (file.v);
        FileTags tags;
        filetags::detail::fromChunks (stream, (std::int64_t) file.size(), bigEndian, tags, true);
        EXPECT_EQ (tags.title, "Last");
        // The file is about 54 000 bytes. Believing each claim would read some 27 000 bytes on
        // average for 3000 chunks, about 81 million in all, while the limit is twice the file's
        // size.
        EXPECT_LE (stream.bytesRead, 2 * (juce::int64) file.size()) << (bigEndian ? "AIFF" : "WAV");
    }
}

TEST (FileTagsAiff, Id3ChunksOnly)
{
    test::ScratchFolder scratch;
    Bytes body;
    // "COMM" has its usual 18 bytes but only zeros, as the audio format plays no part in reading
    // tags. Chunk sizes in a FORM are big-endian, and the ID3 tag is version 2.4 here.
    body.text ("AIFF").add (formChunk ("COMM", Bytes().zeros (18)))
        .add (formChunk ("LIST", Bytes().text ("INFO").add (riffChunk ("INAM", Bytes().text ("Not here")))))
        .add (formChunk ("ID3 ", id3Tag (4, 0, Bytes().add (latin1Frame (4, "TIT2", "Aiff Title")).add (latin1Frame (4, "TPE1", "Aiff Artist")))));
    Bytes file;
    file.text ("FORM").be32 (std::uint32_t (body.size())).add (body);
    auto tags = readFile (scratch, "a.aiff", file);
    EXPECT_EQ (tags.title, "Aiff Title");
    EXPECT_EQ (tags.artist, "Aiff Artist");
}

TEST (FileTags, ContainerComesFromTheBytesNotTheName)
{
    test::ScratchFolder scratch;
    Bytes flac;
    flac.text ("fLaC").add (vorbisComments ({ "TITLE=Really FLAC" }));
    // The reader goes by the "fLaC" mark although the name says MP3. Conversely, a .flac name
    // doesn't turn plain text into tags.
    EXPECT_EQ (readFile (scratch, "fake.mp3", flac).title, "Really FLAC");
    EXPECT_TRUE (readFile (scratch, "noise.flac", Bytes().text ("this is not audio at all")).title.isEmpty());
    EXPECT_TRUE (readFile (scratch, "empty.mp3", Bytes()).title.isEmpty());
}

// ---- cover images beside the file ------------------------------------------------

TEST (FileTagsCover, NamesAndExtensionsInOrder)
{
    test::ScratchFolder scratch;
    auto audio = scratch.write ("song.mp3", Bytes().zeros (64));
    scratch.write ("folder.png", Bytes().text ("FOLDER"));
    scratch.write ("cover.JPG", Bytes().text ("COVERJPG"));
    // A directory with the preferred name must not be taken for an image. Where file names ignore
    // case it can't be created beside "cover.JPG", and the expected result is the same.
    scratch.folder.getChildFile ("cover.jpg").createDirectory();

    FileTags tags;
    filetags::read (audio, tags, true);
    EXPECT_EQ (tags.art.toString(), "COVERJPG");

    FileTags noArt;
    filetags::read (audio, noArt, false);
    EXPECT_TRUE (noArt.art.isEmpty());
}

TEST (FileTagsCover, EmbeddedArtWinsAndTinyFilesGetNone)
{
    test::ScratchFolder scratch;
    scratch.write ("cover.jpg", Bytes().text ("BESIDE"));
    auto embedded = readFile (scratch, "a.flac", Bytes().text ("fLaC").add (flacPicture (3, "INSIDE")));
    EXPECT_EQ (embedded.art.toString(), "INSIDE");
    // "cover.jpg" is in the folder for all three reads, yet the three-byte file gets no art while
    // the 20-byte file of zeros does.
    EXPECT_TRUE (readFile (scratch, "tiny.mp3", Bytes().text ("ID3")).art.isEmpty());
    EXPECT_EQ (readFile (scratch, "plain.mp3", Bytes().zeros (20)).art.toString(), "BESIDE");
}

TEST (FileTagsCover, SkipsFifosAndOversizedImages)
{
    test::ScratchFolder scratch;
    auto audio = scratch.write ("song.mp3", Bytes().zeros (64));
    auto fifo = scratch.folder.getChildFile ("cover.jpg");
    // Opening a FIFO for reading normally blocks until something writes to it, so a reader that
    // tried would hang the test rather than fail it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto link = scratch.folder.getChildFile ("cover.jpeg");
    ASSERT_TRUE (fifo.createSymbolicLink (link, false));
    // Confirms the setup: without a real link to the FIFO, the read below would pass without
    // having met this case.
    ASSERT_TRUE (link.isSymbolicLink());
    ASSERT_EQ (link.getLinkedTarget(), fifo);

    {
        // Seeking to the last position and writing one byte makes a file of 16777216 bytes without
        // writing the rest. The inner scope closes the stream, so the full size is on disk before
        // the tags are read.
        juce::FileOutputStream big (scratch.folder.getChildFile ("cover.png"));
        ASSERT_TRUE (big.openedOk());
        ASSERT_TRUE (big.setPosition (16777216 - 1));
        big.writeByte (1);
    }

    scratch.write ("folder.jpg", Bytes().text ("FOLDER"));
    FileTags tags;
    filetags::read (audio, tags, true);
    // The FIFO and its link are passed over; the oversized image is chosen but not read.
    EXPECT_TRUE (tags.art.isEmpty());

    // With the large image gone, the search gets as far as "folder.jpg". The FIFO and the link are
    // still there, so this also shows that they are skipped and don't end the search.
    scratch.folder.getChildFile ("cover.png").deleteFile();
    FileTags again;
    filetags::read (audio, again, true);
    EXPECT_EQ (again.art.toString(), "FOLDER");

    // An audio file name that is a FIFO is not opened at all.
    auto fifoAudio = scratch.folder.getChildFile ("pipe.mp3");
    ASSERT_EQ (::mkfifo (fifoAudio.getFullPathName().toRawUTF8(), 0600), 0);
    FileTags none;
    filetags::read (fifoAudio, none, false);
    EXPECT_TRUE (none.title.isEmpty());
}

} // namespace
} // namespace corandel
