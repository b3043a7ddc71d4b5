/*
 * Feeds the ID3v2 parser tags assembled byte by byte and compares the fields it fills in. parse
 * starts from a new FileTags, so a field left empty means that no frame was accepted for it. The
 * genre test calls genreName directly, and the last two tests write files and go through
 * filetags::read.
 */
#include "intake/FileTags.h"
#include "FileTagsFixtures.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

using test::Bytes;
using test::id3Frame;
using test::id3Tag;
using test::latin1Frame;

FileTags parse (const Bytes& tag, bool art = true)
{
    FileTags tags;
    filetags::fromId3 (tag.block(), tags, art);
    return tags;
}

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

TEST (FileTagsGenre, NamesNumbersAndReferences)
{
    struct Case { const char* in; const char* out; };
    // Text after a reference wins over the number, and a number outside the list gives an empty
    // name. The value counts, not the length: twenty digits with leading zeros still mean 17,
    // whereas twenty nines fit no 64-bit integer.
    const Case cases[] = {
        { "(17)", "Rock" }, { "17", "Rock" }, { "(17)Punk Rock", "Punk Rock" }, { "(4)Eurodisco", "Eurodisco" },
        { "(148)", "" }, { "200", "" }, { "(RX)", "Remix" }, { "(CR)", "Cover" }, { "(XYZ)", "(XYZ)" },
        { "House", "House" }, { "  0 ", "Blues" }, { "147", "Synthpop" }, { "99999999999999999999", "" },
        { "()", "()" }, { "", "" }, { "(0017)", "Rock" }, { "00000000000000000017", "Rock" }, { "000", "Blues" },
    };
    for (auto& c : cases)
        EXPECT_EQ (filetags::genreName (c.in), juce::String (c.out)) << c.in;
}

TEST (FileTagsId3, ReadsEveryVersionsTextFrames)
{
    struct Ids { int version; const char* title; const char* artist; const char* album; const char* genre;
                 const char* year; const char* label; const char* bpm; const char* key; };
    // Version 2 uses three-letter ids. Between versions 3 and 4 only the year frame differs, TYER
    // against TDRC.
    const Ids table[] = {
        { 2, "TT2", "TP1", "TAL", "TCO", "TYE", "TPB", "TBP", "TKE" },
        { 3, "TIT2", "TPE1", "TALB", "TCON", "TYER", "TPUB", "TBPM", "TKEY" },
        { 4, "TIT2", "TPE1", "TALB", "TCON", "TDRC", "TPUB", "TBPM", "TKEY" },
    };
    for (auto& ids : table)
    {
        auto v = ids.version;
        Bytes body;
        // The values need tidying too: spaces are trimmed, (35) is looked up as House and the date
        // is cut to its year. The second title comes last to show that the first is kept.
        body.add (latin1Frame (v, ids.title, "  Intro  ")).add (latin1Frame (v, ids.artist, "Someone"))
            .add (latin1Frame (v, ids.album, "Album")).add (latin1Frame (v, ids.genre, "(35)"))
            .add (latin1Frame (v, ids.year, "2021-05-01")).add (latin1Frame (v, ids.label, "Label"))
            .add (latin1Frame (v, ids.bpm, "123.5")).add (latin1Frame (v, ids.key, "8A"))
            .add (latin1Frame (v, ids.title, "Second title"));
        auto tags = parse (id3Tag (v, 0, body));
        SCOPED_TRACE (v);
        EXPECT_EQ (tags.title, "Intro");
        EXPECT_EQ (tags.artist, "Someone");
        EXPECT_EQ (tags.album, "Album");
        EXPECT_EQ (tags.genre, "House");
        EXPECT_EQ (tags.year, "2021");
        EXPECT_EQ (tags.label, "Label");
        EXPECT_DOUBLE_EQ (tags.bpm, 123.5);
        EXPECT_EQ (tags.key, "8A");
    }
}

TEST (FileTagsId3, FirstYearFrameWins)
{
    auto yearFirst = parse (id3Tag (3, 0, Bytes().add (latin1Frame (3, "TYER", "2019")).add (latin1Frame (3, "TDRC", "2021-05-01"))));
    auto dateFirst = parse (id3Tag (3, 0, Bytes().add (latin1Frame (3, "TDRC", "2021-05-01")).add (latin1Frame (3, "TYER", "2019"))));
    EXPECT_EQ (yearFirst.year, "2019");
    EXPECT_EQ (dateFirst.year, "2021");
}

// A BPM of 0 counts as not set, so the rule that the first frame wins does not hold it against a
// later 128.
TEST (FileTagsId3, ZeroBpmLeavesRoomForALaterValue)
{
    auto zeroOnly = parse (id3Tag (3, 0, latin1Frame (3, "TBPM", "0")));
    EXPECT_EQ (zeroOnly.bpm, 0);
    auto later = parse (id3Tag (3, 0, Bytes().add (latin1Frame (3, "TBPM", "0")).add (latin1Frame (3, "TBPM", "128"))));
    EXPECT_EQ (later.bpm, 128);
}

TEST (FileTagsId3, DecodesEachTextEncoding)
{
    // "Été" and a character outside the basic plane (U+1D11E).
    const auto expected = utf8 ("\xc3\x89t\xc3\xa9 \xf0\x9d\x84\x9e");
    Bytes le, be, beNoMark;
    // The last two units are the surrogate pair of U+1D11E: less 0x10000 it is 0xD11E, whose upper
    // ten bits 0x34 go into D834 and lower ten 0x11E into DD1E.
    for (unsigned u : { 0xC9u, 0x74u, 0xE9u, 0x20u, 0xD834u, 0xDD1Eu })
    {
        le.u8 (u).u8 (u >> 8);
        be.u8 (u >> 8).u8 (u);
    }

    struct Case { const char* name; Bytes content; juce::String title; };
    // The first content byte selects the encoding. Type 1 without a byte order mark is read as
    // little-endian, and the unknown type 9 as Latin-1. The odd byte at the end of the utf16be
    // case is dropped. Broken sequences become U+FFFD without swallowing the next character, so C9
    // 74 in UTF-8 still yields its t.
    const Case cases[] = {
        { "utf16 FE FF", Bytes().u8 (1).raw ({ 0xfe, 0xff }).add (be).raw ({ 0, 0, 0x41, 0 }), expected },
        { "utf16 FF FE", Bytes().u8 (1).raw ({ 0xff, 0xfe }).add (le).raw ({ 0, 0 }), expected },
        { "utf16 no mark", Bytes().u8 (1).add (le), expected },
        { "utf16be", Bytes().u8 (2).add (be).u8 (0x41), expected },
        { "utf8", Bytes().u8 (3).text ("\xc3\x89t\xc3\xa9 \xf0\x9d\x84\x9e").u8 (0).text ("Second"), expected },
        { "latin1", Bytes().u8 (0).raw ({ 0xc9, 0x74, 0xe9 }), utf8 ("\xc3\x89t\xc3\xa9") },
        { "unknown encoding", Bytes().u8 (9).raw ({ 0xc9, 0x74, 0xe9 }), utf8 ("\xc3\x89t\xc3\xa9") },
        { "invalid utf8", Bytes().u8 (3).raw ({ 0xc9, 0x74 }), utf8 ("\xef\xbf\xbdt") },
        { "lone surrogate", Bytes().u8 (2).raw ({ 0xd8, 0x00, 0x00, 0x41 }), utf8 ("\xef\xbf\xbd" "A") },
    };
    for (auto& c : cases)
        EXPECT_EQ (parse (id3Tag (3, 0, id3Frame (3, "TIT2", c.content))).title, c.title) << c.name;
}

TEST (FileTagsId3, Version4UnsyncAndLengthFlagsGiveThePlainText)
{
    // Latin-1 "ÿá": unsynchronised, FF E1 is stored as FF 00 E1.
    auto plain = parse (id3Tag (4, 0, id3Frame (4, "TIT2", Bytes().u8 (0).raw ({ 0xff, 0xe1 }))));
    // Flag 0x02 marks unsynchronised content and 0x01 a four-byte length in front. That length is
    // 3, the encoding byte and two characters, though four bytes are stored after it.
    auto flagged = parse (id3Tag (4, 0, id3Frame (4, "TIT2", Bytes().be32 (3).u8 (0).raw ({ 0xff, 0x00, 0xe1 }), 0x03)));
    EXPECT_EQ (plain.title, utf8 ("\xc3\xbf\xc3\xa1"));
    EXPECT_EQ (flagged.title, plain.title);
}

TEST (FileTagsId3, WholeTagUnsynchronisation)
{
    // The frame size counts the resynchronised bytes.
    Bytes body;
    // Written by hand because id3Frame would count the five stored bytes. Removing the 00 after FF
    // leaves four, and the artist frame is missed if the walk applies that size to the stored
    // bytes.
    body.text ("TIT2").be32 (4).raw ({ 0, 0 }).u8 (0).u8 ('A').raw ({ 0xff, 0x00, 0xe1 });
    body.add (latin1Frame (3, "TPE1", "After"));
    auto tags = parse (id3Tag (3, 0x80, body));
    EXPECT_EQ (tags.title, utf8 ("A\xc3\xbf\xc3\xa1"));
    EXPECT_EQ (tags.artist, "After");
}

TEST (FileTagsId3, SkipsExtendedHeaders)
{
    // The version 3 size leaves out its own four bytes, so 6 stands for ten in all; the version 4
    // size includes them, so 6 covers four size bytes and two more.
    auto v3 = parse (id3Tag (3, 0x40, Bytes().be32 (6).zeros (6).add (latin1Frame (3, "TIT2", "Three"))));
    auto v4 = parse (id3Tag (4, 0x40, Bytes().syncsafe (6).raw ({ 1, 0 }).add (latin1Frame (4, "TIT2", "Four"))));
    EXPECT_EQ (v3.title, "Three");
    EXPECT_EQ (v4.title, "Four");

    // An extended header claiming more than the tag leaves no frames.
    auto huge = parse (id3Tag (3, 0x40, Bytes().be32 (0xfffffff0).zeros (6).add (latin1Frame (3, "TIT2", "Lost"))));
    EXPECT_TRUE (huge.title.isEmpty());
}

Bytes apic (unsigned type, const std::string& image, unsigned encoding = 0)
{
    Bytes c;
    // The MIME type is single-byte text in either encoding. With encoding 1 the description is
    // UTF-16, whose letter d already contains a zero byte, so it ends at a pair of zeros.
    c.u8 (encoding).text ("image/jpeg").u8 (0).u8 (type);
    if (encoding == 1)
        c.raw ({ 0xff, 0xfe, 'd', 0, 0, 0 });
    else
        c.text ("desc").u8 (0);
    return id3Frame (3, "APIC", c.text (image));
}

juce::String artText (const FileTags& tags)
{
    return tags.art.toString();
}

TEST (FileTagsId3, PicturesPreferTheFirstFrontCover)
{
    EXPECT_EQ (artText (parse (id3Tag (3, 0, Bytes().add (apic (4, "BACK")).add (apic (3, "FRONT"))))), "FRONT");
    EXPECT_EQ (artText (parse (id3Tag (3, 0, Bytes().add (apic (3, "ONE")).add (apic (3, "TWO"))))), "ONE");
    // Without a front cover, type 0 is chosen although another picture comes before it.
    EXPECT_EQ (artText (parse (id3Tag (3, 0, Bytes().add (apic (5, "LEAF")).add (apic (0, "OTHER")).add (apic (6, "MEDIA"))))), "OTHER");
    EXPECT_EQ (artText (parse (id3Tag (3, 0, apic (3, "WIDE", 1)))), "WIDE");
    EXPECT_TRUE (parse (id3Tag (3, 0, apic (3, "FRONT")), false).art.isEmpty());

    // Version 2.2: one encoding byte, three format letters, the type, a description.
    auto pic = id3Frame (2, "PIC", Bytes().u8 (0).text ("JPG").u8 (3).text ("d").u8 (0).text ("OLD"));
    EXPECT_EQ (artText (parse (id3Tag (2, 0, pic))), "OLD");

    // A picture without data after its description is no picture.
    auto bare = id3Frame (3, "APIC", Bytes().u8 (0).text ("image/png").u8 (0).u8 (3).text ("desc").u8 (0));
    EXPECT_TRUE (parse (id3Tag (3, 0, bare)).art.isEmpty());
}

TEST (FileTagsId3, PaddingAndOverlongFramesEndTheTag)
{
    // A zero where a frame id should start is padding and ends the walk, so the artist is ignored
    // even though it lies within the tag size.
    auto padded = parse (id3Tag (3, 0, Bytes().add (latin1Frame (3, "TIT2", "Kept")).zeros (20).add (latin1Frame (3, "TPE1", "Hidden"))));
    EXPECT_EQ (padded.title, "Kept");
    EXPECT_TRUE (padded.artist.isEmpty());

    Bytes overlong;
    // 0xfffffff6 plus the ten-byte frame header is exactly 2^32, so a 32-bit sum would wrap to 0
    // and seem to fit.
    overlong.add (latin1Frame (3, "TIT2", "Kept")).text ("TPE1").be32 (0xfffffff6).raw ({ 0, 0 }).u8 (0).text ("x");
    auto tags = parse (id3Tag (3, 0, overlong));
    EXPECT_EQ (tags.title, "Kept");
    EXPECT_TRUE (tags.artist.isEmpty());
}

TEST (FileTagsId3, SkipsCompressedEncryptedAndEmptyFrames)
{
    Bytes body;
    // A skipped frame must not claim the title, or the plain one after it would come too late. The
    // flag bits depend on the version: compression is 0x80 in version 3 and 0x08 in version 4.
    body.add (id3Frame (3, "TIT2", Bytes().u8 (0).text ("Compressed"), 0x80))
        .add (id3Frame (3, "TIT2", Bytes()))
        .add (latin1Frame (3, "TIT2", "Plain"));
    EXPECT_EQ (parse (id3Tag (3, 0, body)).title, "Plain");

    Bytes v4;
    v4.add (id3Frame (4, "TIT2", Bytes().u8 (0).text ("Encrypted"), 0x04))
      .add (id3Frame (4, "TIT2", Bytes().u8 (0).text ("Compressed"), 0x08))
      .add (latin1Frame (4, "TIT2", "Plain"));
    EXPECT_EQ (parse (id3Tag (4, 0, v4)).title, "Plain");
}

TEST (FileTagsId3, RefusesOtherVersionsAndBrokenHeaders)
{
    EXPECT_TRUE (parse (id3Tag (5, 0, latin1Frame (4, "TIT2", "Five"))).title.isEmpty());
    EXPECT_TRUE (parse (Bytes().text ("ID3")).title.isEmpty());
    EXPECT_TRUE (parse (Bytes().text ("XYZ").raw ({ 3, 0, 0, 0, 0, 0, 20 }).add (latin1Frame (3, "TIT2", "No"))).title.isEmpty());
}

TEST (FileTagsId3, EveryTruncationIsSafe)
{
    Bytes body;
    body.add (latin1Frame (3, "TIT2", "Title")).add (apic (3, "IMAGEDATA")).add (latin1Frame (3, "TPE1", "Artist"));
    auto whole = id3Tag (3, 0, body);
    for (size_t n = 0; n < whole.size(); ++n)
    {
        Bytes cut;
        cut.v.assign (whole.v.begin(), whole.v.begin() + long (n));
        auto tags = parse (cut);
        EXPECT_TRUE (tags.artist.isEmpty()) << n;
        // Ten bytes of tag header, ten of frame header and six of content, the encoding byte and
        // Title; shorter cuts cannot hold the whole title.
        if (n < 10 + 10 + 6)
            EXPECT_TRUE (tags.title.isEmpty()) << n;
    }
}

TEST (FileTagsId3, ReadsTagsOfAnMp3File)
{
    test::ScratchFolder scratch;
    Bytes file = id3Tag (3, 0, Bytes().add (latin1Frame (3, "TIT2", "Song")).add (apic (3, "JPEG")).zeros (64));
    file.raw ({ 0xff, 0xfb, 0x90, 0x00 }).zeros (400);
    FileTags tags;
    filetags::read (scratch.write ("a.mp3", file), tags, true);
    EXPECT_EQ (tags.title, "Song");
    EXPECT_EQ (tags.art.toString(), "JPEG");
}

TEST (FileTagsId3, TagSizesPastTheFileOrTheLimitReadNothing)
{
    test::ScratchFolder scratch;
    struct Case { const char* name; std::uint32_t size; };
    // 67108855 plus the ten-byte header is one byte more than 64 MiB, and 0x0fffffff is the most
    // that four syncsafe bytes can hold.
    for (auto c : { Case { "past the end", 5000 }, Case { "at the limit", 67108855 }, Case { "largest", 0x0fffffff } })
    {
        Bytes file;
        // Built without id3Tag, which would store the true size. A complete title follows the
        // header, so an empty result shows that the size stopped the read.
        file.text ("ID3").raw ({ 3, 0, 0 }).syncsafe (c.size).add (latin1Frame (3, "TIT2", "Title")).zeros (100);
        FileTags tags;
        filetags::read (scratch.write ("big.mp3", file), tags, false);
        EXPECT_TRUE (tags.title.isEmpty()) << c.name;
    }
}

} // namespace
} // namespace corandel
