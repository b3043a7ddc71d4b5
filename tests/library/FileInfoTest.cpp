/*
 * Checks how a track's information is read from ID3 tags and from a picture beside the track,
 * stored as JSON plus an art image, and reused later. Six tests build a file in a temporary music
 * folder and call Library::readFileInfo through the fixture, then look at the Entry and at the
 * cached files. The other three go through Library::scanFolders, which can hand the writing back
 * as jobs to run afterwards. Order matters inside a test, because what one read caches is what the
 * next read of that file finds.
 */
#include "LibraryTestSupport.h"

#include "library/LibraryFiles.h"

#include <juce_graphics/juce_graphics.h>

using namespace corandel;
using namespace corandel::test;

namespace
{
// An ID3v2.3 tag of text frames, then some bytes standing for audio.
juce::MemoryBlock id3File (std::initializer_list<std::pair<const char*, const char*>> frames)
{
    // The frames are gathered first because the tag header in front of them has to state their
    // total size.
    juce::MemoryOutputStream body;
    for (const auto& [id, text] : frames)
    {
        // The frame's length counts the encoding byte but no terminating null, so "2019" gives 5:
        // one byte for the encoding and four of text.
        const auto length = (juce::uint32) std::strlen (text) + 1;
        // Exactly four bytes are copied, so an id must have four characters.
        body.write (id, 4);
        // A v2.3 frame size is a plain big-endian number with eight bits in each byte, unlike the
        // tag size further down.
        for (int shift = 24; shift >= 0; shift -= 8)
            body.writeByte ((char) ((length >> shift) & 0xff));
        body.writeShort (0);
        body.writeByte (0);   // ISO-8859-1
        body.write (text, length - 1);
    }
    juce::MemoryOutputStream out;
    // The length is given because the literal holds zero bytes, at which a plain string write
    // would stop.
    out.write ("ID3\x03\x00\x00", 6);
    const auto size = (juce::uint32) body.getDataSize();
    // The tag size carries seven bits in each byte, with the top bit clear, and leaves out the
    // tag's own ten-byte header. A body of 200 bytes is written as 0, 0, 1, 72, since 128 + 72 =
    // 200.
    for (int shift = 21; shift >= 0; shift -= 7)
        out.writeByte ((char) ((size >> shift) & 0x7f));
    out.write (body.getData(), body.getDataSize());
    for (int i = 0; i < 256; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

// Writes PNG data whatever the file's extension says, replacing a file that is already there.
void writeCover (const juce::File& file, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    // A white band marks the centre square, so the crop can be checked.
    const int side = std::min (width, height);
    g.setColour (juce::Colours::white);
    // A 1000 x 600 picture turns white from x = 200 to 799 and keeps 200 black columns on either
    // side; a 180 x 300 one keeps 60 black rows above and below.
    g.fillRect ((width - side) / 2, (height - side) / 2, side, side);
    juce::PNGImageFormat png;
    juce::MemoryOutputStream out;
    png.writeImageToStream (image, out);
    file.replaceWithData (out.getData(), out.getDataSize());
}

// gui is declared before support, so JUCE is started before the temporary folders are made and
// shut down only after they are gone.
struct FileInfoTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    // The Entry starts with a known title and artist, so a test can tell whether the read replaced
    // them. Each call begins with a new Entry, so nothing carries over from an earlier result
    // except through what was stored.
    Entry infoFor (const juce::File& file, const juce::String& title = "Kept", const juce::String& artist = "Kept")
    {
        Entry e;
        e.file = file;
        e.title = title;
        e.artist = artist;
        Library::readFileInfo (file, e);
        return e;
    }
};
}

TEST_F (FileInfoTest, TagsFillTheRowAndAreCached)
{
    const auto file = support.music.getChildFile ("tagged.mp3");
    // There is no title frame here, so the title has to come through from the Entry unchanged.
    const auto bytes = id3File ({ { "TALB", "Night Drive" }, { "TYER", "2019" }, { "TCON", "Techno" }, { "TPUB", "Label" } });
    file.replaceWithData (bytes.getData(), bytes.getSize());

    const auto e = infoFor (file);
    EXPECT_EQ (e.title, "Kept") << "no title tag keeps the title";
    EXPECT_EQ (e.album, "Night Drive");
    EXPECT_EQ (e.year, "2019");
    EXPECT_EQ (e.genre, "Techno");
    EXPECT_EQ (e.label, "Label");
    EXPECT_FALSE (e.hasArt);

    // The read also stores what it found. The value 2 under "v" is what makes a stored file count
    // as current.
    const auto info = libfiles::parseJson (libfiles::cacheInfo (file).loadFileAsString());
    EXPECT_EQ ((int) info["v"], 2);
    EXPECT_EQ (info["album"].toString(), "Night Drive");

    // A current cache is used as it stands, without opening the audio file.
    auto* object = info.getDynamicObject();
    // object is the one that info refers to, so these edits are what gets written below. Both
    // values differ from what the audio file would give, Night Drive and Kept, so seeing them
    // proves that the cache was used.
    object->setProperty ("album", "From Cache");
    object->setProperty ("title", "Cached");
    libfiles::replaceWithJson (libfiles::cacheInfo (file), info);
    EXPECT_EQ (infoFor (file).album, "From Cache");
    EXPECT_EQ (infoFor (file).title, "Cached");
}

// The audio file says Real and each stored text says something else or nothing usable, so the
// title shows which of the two was believed.
TEST_F (FileInfoTest, OldOrBrokenInfoIsRebuilt)
{
    const auto file = support.music.getChildFile ("t.mp3");
    const auto bytes = id3File ({ { "TIT2", "Real" } });
    file.replaceWithData (bytes.getData(), bytes.getSize());
    // The information file is planted before any read has run, so its folder may not exist yet.
    Library::cacheFolder().createDirectory();
    // The cases cover lower and higher numbers, a missing number, JSON that is cut short, an array
    // in place of an object, and values that are text, null or far beyond an int.
    for (const char* stale : { R"({"v": 1, "title": "Old"})", R"({"title": "Old"})", "{\"v\": 2", "[]",
                               R"({"v": 3, "title": "Old"})", R"({"v": "two", "title": "Old"})",
                               R"({"v": null, "title": "Old"})", R"({"v": 1e300, "title": "Old"})" })
    {
        // Each pass overwrites what the previous read rebuilt, so no case depends on the one
        // before it.
        libfiles::cacheInfo (file).replaceWithText (stale);
        EXPECT_EQ (infoFor (file).title, "Real") << stale;
    }

    // "v" counts by its value read as an integer, whatever its JSON type.
    for (const char* current : { R"({"v": 2, "title": "Kept"})", R"({"v": 2.0, "title": "Kept"})",
                                 R"({"v": "2", "title": "Kept"})", R"({"v": 2.5, "title": "Kept"})" })
    {
        // Kept is both the stored title and the default of infoFor, so it shows that the tag was
        // not read again; a rebuild would give Real. 2.5 passes because it reads as the integer 2.
        libfiles::cacheInfo (file).replaceWithText (current);
        EXPECT_EQ (infoFor (file).title, "Kept") << current;
    }
}

TEST_F (FileInfoTest, NoTagsGiveEmptyTexts)
{
    const auto file = support.music.getChildFile ("bare.wav");
    makeSparse (file, 1000);
    const auto e = infoFor (file, "Name", "Who");
    EXPECT_EQ (e.title, "Name");
    EXPECT_EQ (e.artist, "Who");
    EXPECT_TRUE (e.album.isEmpty());
    EXPECT_TRUE (e.genre.isEmpty());
    // Finding no tags is a result too, and it is stored like any other.
    EXPECT_TRUE (libfiles::cacheInfo (file).existsAsFile());
}

TEST_F (FileInfoTest, CoverIsCutToItsCentreSquareAndShrunk)
{
    struct Case { int width, height, side; };
    // The square's side is the shorter side of the picture, held to at most 220. 1000 x 600 is cut
    // to 600 and shrunk to 220, while 180 x 300 is cut to 180 and not enlarged.
    const Case cases[] = { { 1000, 600, 220 }, { 180, 300, 180 } };
    for (const auto& c : cases)
    {
        // Each case has its own folder, since a cover is looked for beside the track.
        const auto folder = support.music.getChildFile (juce::String (c.width) + "x" + juce::String (c.height));
        const auto file = folder.getChildFile ("track.wav");
        makeSparse (file, 1000);
        writeCover (folder.getChildFile ("cover.png"), c.width, c.height);

        const auto e = infoFor (file);
        ASSERT_TRUE (e.hasArt);
        const auto art = juce::ImageFileFormat::loadFrom (Library::artFile (file));
        ASSERT_TRUE (art.isValid());
        EXPECT_EQ (art.getWidth(), c.side);
        EXPECT_EQ (art.getHeight(), c.side);
        // Only the white centre square was kept: every corner is light.
        EXPECT_GT (art.getPixelAt (1, 1).getBrightness(), 0.8f);
        // Two opposite corners catch an error in either direction. Had the whole 1000 x 600
        // picture been squeezed into 220 x 220, the outer 44 columns on each side would be black.
        EXPECT_GT (art.getPixelAt (c.side - 2, c.side - 2).getBrightness(), 0.8f);

        // hasArt follows the cached flag even when the art file went.
        Library::artFile (file).deleteFile();
        EXPECT_TRUE (infoFor (file).hasArt);
    }
}

// Each picture must be turned down without a crash and without leaving the track marked as having
// art.
TEST_F (FileInfoTest, BadPicturesGiveNoArt)
{
    // A PNG header declaring 100000 x 100000 pixels, bytes that are no
    // picture, and a truncated JPEG.
    juce::MemoryOutputStream huge;
    // The length counts the eight bytes of the signature, the four of the chunk length and the
    // four of the chunk name; the zeros inside rule out a plain string write.
    huge.write ("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores its sides big-endian. Their product is 10,000,000,000 pixels, more than 32 bits
    // can hold.
    for (juce::uint32 v : { 100000u, 100000u })
        huge.writeIntBigEndian ((int) v);
    // With the two sides these five bytes make up the 13 that the chunk announced, and the data
    // ends there.
    huge.write ("\x08\x06\0\0\0", 5);
    // GIFs whose frame differs from their 1 x 1 screen: found by fuzzing, an
    // LZW code size of 67 that made JUCE's reader index past its palette; a
    // frame of 60000 x 60000 pixels; a frame of no width.
    const char lzw67[] = "GIF89a\x01\0\x01\0\x80\0\xff\xff\0\xff\0\0\0!\xf9\x04\x01\0\0\0\0,\x01\0\0\0\x01\0\x01\x01\0"
                         "CCCCCCCCCCCCCCCCCCCCC\0\x02" "D\x02\0;AF89";
    // GIF stores its sides low byte first, so \x60\xea is 0xea60, which is 60000. The literal is
    // split before the D because a hex escape takes in every hex digit that follows it.
    const char bigFrame[] = "GIF89a\x01\0\x01\0\0\0\0,\0\0\0\0\x60\xea\x60\xea\0\x02\x02" "D\x01\0;";
    const char noWidth[] = "GIF89a\x01\0\x01\0\0\0\0,\0\0\0\0\0\0\x01\0\0\x02\x02" "D\x01\0;";
    // Found by fuzzing: a PNG whose damaged image data made libpng call an
    // error handler that returned, and a JPEG that ends before its scan.
    const char badPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
                          "\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x00\x00\x00\x4a\xc0"
                          "\x00\x44\x60\xe2\x3f\x03\x00\x1d\xf0\x03\xfd\xa0\x33\x09\x89\x00\x00\x00\x00\x49\x45\x4e\x44"
                          "\xae\x42\x60\x82";
    const char noScan[] = "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xc0"
                          "\x00\x11\x08\x00\x02\x00\x02\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9";
    // And a PNG whose two 32-bit sides overflow their product.
    const char hugeSides[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHD\xab\xff\xfb\xff\xfd\xff\xff\xad\0\0\0\x02\0\0\xfd" "E\x82";
    // The arrays contain zero bytes, so their lengths come from sizeof, less the null that ends
    // each literal.
    const juce::MemoryBlock pictures[] = {
        juce::MemoryBlock (hugeSides, sizeof (hugeSides) - 1),
        juce::MemoryBlock (badPng, sizeof (badPng) - 1),
        juce::MemoryBlock (noScan, sizeof (noScan) - 1),
        huge.getMemoryBlock(),
        juce::MemoryBlock ("not a picture at all", 20),
        juce::MemoryBlock ("\xff\xd8\xff\xe0\x00\x10JFIF", 10),
        juce::MemoryBlock (lzw67, sizeof (lzw67) - 1),
        juce::MemoryBlock (bigFrame, sizeof (bigFrame) - 1),
        juce::MemoryBlock (noWidth, sizeof (noWidth) - 1),
    };
    int n = 0;
    for (const auto& picture : pictures)
    {
        // n is raised here, so the number printed by a failure is one more than the one in the
        // folder's name.
        const auto folder = support.music.getChildFile ("bad" + juce::String (n++));
        const auto file = folder.getChildFile ("track.wav");
        makeSparse (file, 1000);
        folder.getChildFile ("cover.png").replaceWithData (picture.getData(), picture.getSize());
        EXPECT_FALSE (infoFor (file).hasArt) << n;
    }
}

// The counterpart to the GIFs turned down above: a well-formed one is accepted, so the format
// itself is not what rules them out.
TEST_F (FileInfoTest, AWholeGifGivesArt)
{
    // 1 x 1, a graphic-control extension before the frame.
    const char gif[] = "GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02" "D\x01\0;";
    const auto file = support.music.getChildFile ("gif/track.wav");
    makeSparse (file, 1000);
    // The data is a GIF under a .jpg name, and it still gives art: the content decides, not the
    // extension.
    file.getSiblingFile ("cover.jpg").replaceWithData (gif, sizeof (gif) - 1);
    EXPECT_TRUE (infoFor (file).hasArt);
}

TEST_F (FileInfoTest, ScannedRowsCarryTheCoverFlag)
{
    const auto file = support.music.getChildFile ("Art/Covered.wav");
    makeSparse (file, kTrackBytes);
    writeCover (file.getSiblingFile ("folder.png"), 400, 400);
    // No list for later writes is passed, so the art file is written during the scan and the row
    // can claim its cover at once.
    const auto rows = Library::scanFolders ({ support.music.getFullPathName() }, [] { return false; });
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_TRUE (rows[0].hasArt);
    EXPECT_TRUE (Library::artFile (file).existsAsFile());
}

TEST_F (FileInfoTest, FirstScanShowsRowsBeforeWritingTheirInformation)
{
    const auto file = support.music.getChildFile ("Art/Artist - Covered.wav");
    makeSparse (file, kTrackBytes);
    writeCover (file.getSiblingFile ("folder.png"), 400, 400);
    const juce::StringArray folders { support.music.getFullPathName() };

    juce::StringArray problems;
    Library::InfoWrites later;
    const auto rows = Library::scanFolders (folders, [] { return false; }, problems, &later);
    ASSERT_EQ (rows.size(), 1u);
    // Without tags, the title is the part of the file name after the dash.
    EXPECT_EQ (rows[0].title, "Covered");
    EXPECT_FALSE (rows[0].hasArt);   // no cover to show yet
    EXPECT_FALSE (libfiles::cacheInfo (file).existsAsFile());
    EXPECT_FALSE (Library::artFile (file).existsAsFile());
    // The work the scan put off is left here as one job for the track.
    ASSERT_EQ (later.size(), 1u);
    EXPECT_EQ (later.front().file, file);

    // The result tells whether a cover was written, which the next test uses to pick the rows to
    // update.
    EXPECT_TRUE (later.front().write());
    EXPECT_TRUE (libfiles::cacheInfo (file).existsAsFile());
    EXPECT_TRUE (Library::artFile (file).existsAsFile());

    // Once written, a rescan reads them and leaves nothing to write.
    Library::InfoWrites again;
    const auto rescanned = Library::scanFolders (folders, [] { return false; }, problems, &again);
    EXPECT_TRUE (again.empty());
    ASSERT_EQ (rescanned.size(), 1u);
    // The stored texts have to agree with those the first scan took from the file name.
    EXPECT_EQ (rescanned[0].title, rows[0].title);
    EXPECT_EQ (rescanned[0].artist, rows[0].artist);
    EXPECT_TRUE (rescanned[0].hasArt);
}

// Follows a cover from the scan to the row: the scan claims none, the jobs write what they can,
// and only files whose job succeeded are passed to coversWritten().
TEST_F (FileInfoTest, ARowClaimsACoverOnlyOnceItIsWritten)
{
    // A JPEG header declaring 2 x 2 pixels before bytes that are no picture.
    const char garbage[] = "\xff\xd8\xff\xc0\x00\x11\x08\x00\x02\x00\x02\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01"
                           "garbage garbage garbage";
    const auto bad = support.music.getChildFile ("Bad/Artist - Damaged.wav");
    const auto good = support.music.getChildFile ("Good/Artist - Covered.wav");
    for (const auto& file : { bad, good })
        makeSparse (file, kTrackBytes);
    // The header looks sound, so only decoding the picture can show that it gives no cover.
    bad.getSiblingFile ("cover.jpg").replaceWithData (garbage, sizeof (garbage) - 1);
    writeCover (good.getSiblingFile ("folder.png"), 300, 300);

    juce::StringArray problems;
    Library::InfoWrites later;
    const auto rows = Library::scanFolders ({ support.music.getFullPathName() }, [] { return false; }, problems, &later);
    ASSERT_EQ (rows.size(), 2u);
    ASSERT_EQ (later.size(), 2u);
    for (const auto& row : rows)
        EXPECT_FALSE (row.hasArt) << row.file.getFullPathName();

    Library library;
    int changes = 0;
    library.onChange = [&] { ++changes; };
    library.scanned (rows);
    // The changes reported for the scan itself are not counted.
    changes = 0;

    juce::Array<juce::File> covered;
    for (auto& info : later)
        if (info.write())
            covered.add (info.file);
    EXPECT_EQ (covered, juce::Array<juce::File> { good });
    EXPECT_FALSE (infoFor (bad).hasArt);   // the information file agrees

    library.coversWritten (covered);
    EXPECT_EQ (changes, 1);
    for (const auto& e : library.entries)
        EXPECT_EQ (e.hasArt, e.file == good) << e.file.getFullPathName();
    library.coversWritten (covered);   // nothing new: no change
    EXPECT_EQ (changes, 1);
}
