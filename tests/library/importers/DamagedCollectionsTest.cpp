// Collections that are cut off, hold devices or outsized locations, or
// list tracks of another computer: each is read as far as it truthfully can
// be, or refused with a text that says what is wrong.

#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"
#include "intake/Utf8.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

const char* const kNotRekordbox = "this is not a rekordbox XML (File > Export Collection in xml format)";
const char* const kNotTraktor = "this is not a Traktor collection (collection.nml)";

// Six lines with no newline at the end: the line numbers expected below count the breaks in this
// text, and dropping its last character takes the final bracket of the closing root tag. Adding or
// joining a line here shifts the expected numbers after it.
const juce::String kRekordbox ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<DJ_PLAYLISTS Version=\"1.0.0\">\n"
                               "<COLLECTION Entries=\"1\">\n"
                               "<TRACK TrackID=\"1\" Location=\"file://localhost/nowhere-corandel/a.mp3\"/>\n"
                               "</COLLECTION>\n"
                               "</DJ_PLAYLISTS>");
const juce::String kTraktor ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                             "<NML VERSION=\"19\">\n"
                             "<COLLECTION ENTRIES=\"1\">\n"
                             "<ENTRY><LOCATION DIR=\"/:nowhere-corandel/:\" FILE=\"a.mp3\" VOLUME=\"\"/></ENTRY>\n"
                             "</COLLECTION>\n"
                             "</NML>");

TEST (DamagedCollections, CutOffAndBrokenFilesSaySoWithTheirLine)
{
    struct Case
    {
        juce::String text;
        juce::String error;
    };
    const Case rekordbox[] = {
        { kRekordbox.dropLastCharacters (1), "the file is cut off or damaged (line 6)" },   // only the last ">" lost
        { kRekordbox.upToLastOccurrenceOf ("</COLLECTION>", false, false), "the file is cut off or damaged (line 5)" },
        { kRekordbox.replace ("<TRACK TrackID", "<TRACK <TrackID"), "the file is cut off or damaged (line 4)" },
        { kRekordbox.replace ("</COLLECTION>", "</PLAYLISTS>"), "the file is cut off or damaged (line 5)" },
        { kRekordbox + "\n<DJ_PLAYLISTS/>", "the file is cut off or damaged (line 7)" },
        { kRekordbox.replace ("DJ_PLAYLISTS", "NML"), kNotRekordbox },
        { kRekordbox.substring (0, 50), kNotRekordbox },    // cut before any element
        { "plain text, no markup", kNotRekordbox },
    };
    for (const auto& c : rekordbox)
    {
        const auto result = im::rekordboxXmlText (c.text);
        EXPECT_EQ (result.error, c.error) << c.text;
        EXPECT_TRUE (result.tracks.empty());
        EXPECT_TRUE (result.crates.empty());
    }
    // The unedited text must pass, or the refusals above could come from the sample rather than
    // from the edit made to it.
    ASSERT_TRUE (im::rekordboxXmlText (kRekordbox).error.isEmpty());

    const Case traktor[] = {
        { kTraktor.dropLastCharacters (1), "the file is cut off or damaged (line 6)" },
        { kTraktor.upToFirstOccurrenceOf ("FILE=", false, false), "the file is cut off or damaged (line 4)" },
        { kTraktor.replace ("<NML VERSION", "<nml VERSION").replace ("</NML", "</DJ"), "the file is cut off or damaged (line 6)" },
        { kTraktor.replace ("NML", "DJ_PLAYLISTS"), kNotTraktor },
    };
    for (const auto& c : traktor)
    {
        const auto result = im::traktorNmlText (c.text);
        EXPECT_EQ (result.error, c.error) << c.text;
        EXPECT_TRUE (result.tracks.empty());
    }
    ASSERT_TRUE (im::traktorNmlText (kTraktor).error.isEmpty());

    // Read from a file the same.
    ScratchFolder scratch;
    EXPECT_EQ (im::rekordboxXml (scratch.write ("cut.xml", kRekordbox.dropLastCharacters (1))).error,
               "the file is cut off or damaged (line 6)");
    EXPECT_EQ (im::traktorNml (scratch.write ("collection.nml", kTraktor.dropLastCharacters (1))).error,
               "the file is cut off or damaged (line 6)");
}

TEST (DamagedCollections, RekordboxPlaylistsKeepTracksNotOnThisComputer)
{
    ScratchFolder scratch;
    // The test puts nothing under this folder, so E: and F: find no drive, whatever is plugged
    // into the machine that runs it.
    FakeMounts noDrives { scratch.get().getChildFile ("no drives") };
    const auto here = scratch.write ("Music/here.mp3", Bytes { 1 });
    const auto result = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION>"
        "<TRACK TrackID=\"1\" Location=\"file://localhost/E:/Music/away%20one.mp3\"/>"
        "<TRACK TrackID=\"2\" Location=\"" + fileUrl (here) + "\"/>"
        "</COLLECTION><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">"
        "<NODE Name=\"Playlist1\" Type=\"1\" KeyType=\"0\"><TRACK Key=\"1\"/><TRACK Key=\"2\"/></NODE>"
        "<NODE Name=\"By file\" Type=\"1\" KeyType=\"1\"><TRACK Key=\"file://localhost/F:/b.mp3\"/></NODE>"
        "</NODE></PLAYLISTS></DJ_PLAYLISTS>");
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.tracks.size(), 2u);
    EXPECT_EQ (result.tracks[0].path, juce::File());
    // Counts tracks of the collection only: F:/b.mp3 is not here either, but just a playlist names
    // it, so the count stays at 1.
    EXPECT_EQ (result.missing, 1);
    ASSERT_EQ (result.crates.size(), 2u);
    // The entry keeps the location as written, so it names the track again once its drive is here.
    EXPECT_EQ (result.crates[0].paths, (juce::StringArray { juce::String ("E:/Music/away one.mp3"), here.getFullPathName() }));
    // With KeyType 1 the key is a location rather than a TrackID, so this entry needs no track in
    // the collection; it loses its URL prefix and is kept.
    EXPECT_EQ (result.crates[1].paths, juce::StringArray ("F:/b.mp3"));
}

TEST (DamagedCollections, OnlyRegularFilesCountAsFound)
{
    ScratchFolder scratch;
    FakeMounts noDrives { scratch.get().getChildFile ("no drives") };
    const auto rekordbox = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost/dev/zero\"/>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/dev/null\"/></COLLECTION></DJ_PLAYLISTS>");
    ASSERT_TRUE (rekordbox.error.isEmpty()) << rekordbox.error;
    EXPECT_EQ (rekordbox.tracks.size(), 2u);
    // Both devices exist, so a check for mere existence would call them found; they stay in the
    // list as tracks but count as missing.
    EXPECT_EQ (rekordbox.missing, 2);

    // DIR separates its folders with /: so /:dev/: and zero join to /dev/zero, the same device in
    // Traktor's spelling.
    const auto traktor = im::traktorNmlText (
        "<NML><COLLECTION><ENTRY><LOCATION DIR=\"/:dev/:\" FILE=\"zero\" VOLUME=\"\"/></ENTRY></COLLECTION></NML>");
    ASSERT_TRUE (traktor.error.isEmpty()) << traktor.error;
    EXPECT_EQ (traktor.missing, 1);

    // A Serato folder on the start-up disk, naming a device relative to the disk's root.
    Bytes db = seratoVersion ("2.0/Serato Scratch LIVE Database");
    append (db, record ("otrk", textRecord ("pfil", "dev/zero")));
    scratch.write ("Music/_Serato_/database V2", db);
    const auto serato = im::serato (scratch.get().getChildFile ("Music/_Serato_"));
    ASSERT_TRUE (serato.error.isEmpty());
    ASSERT_EQ (serato.tracks.size(), 1u);
    // Nothing called dev/zero lies beside the _Serato_ folder, and the path taken from the root is
    // a device, so the track is listed but not found.
    EXPECT_EQ (serato.missing, 1);
}

TEST (DamagedCollections, SeratoPathsStayOnTheirDrive)
{
    ScratchFolder scratch;
    const auto drive = scratch.get().getChildFile ("USB");
    // The scratch folder itself is the mount root, which makes its USB folder a drive and puts the
    // _Serato_ folder below it on that drive.
    FakeMounts drives { scratch.get() };
    const auto onDrive = scratch.write ("USB/Sets/a.mp3", mp3With (id3Tag ({})));
    Bytes db = seratoVersion ("2.0/Serato Scratch LIVE Database");
    // A leading slash means the root of the drive, not of this computer: the path must become
    // USB/etc/passwd, which was never written and so counts as missing.
    append (db, record ("otrk", textRecord ("pfil", "/etc/passwd")));
    append (db, record ("otrk", textRecord ("pfil", "/Sets/a.mp3")));
    scratch.write ("USB/_Serato_/database V2", db);

    const auto result = im::serato (drive.getChildFile ("_Serato_"));
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (result.tracks.size(), 2u);
    EXPECT_EQ (result.tracks[0].path, drive.getChildFile ("etc/passwd"));
    EXPECT_EQ (result.tracks[1].path, onDrive);
    EXPECT_EQ (result.missing, 1);
}

TEST (DamagedCollections, AnOutsizedLocationDropsOnlyItsTrack)
{
    ScratchFolder scratch;
    FakeMounts noDrives { scratch.get().getChildFile ("no drives") };
    const auto here = scratch.write ("Music/here.mp3", Bytes { 1 });
    const auto escapes = juce::String::repeatedString ("%41", 300000);
    // Track 1 is outsized and track 3 is a relative path, which names no file, so both are dropped
    // rather than counted missing. Playlist P refers by location and Q by TrackID, so the outsized
    // location is met as a key of its own and through a dropped track's id.
    const auto result = im::rekordboxXml (scratch.write ("long.xml",
        "<DJ_PLAYLISTS><COLLECTION>"
        "<TRACK TrackID=\"1\" Location=\"file://localhost/" + escapes + "\"/>"
        "<TRACK TrackID=\"2\" Location=\"" + fileUrl (here) + "\"/>"
        "<TRACK TrackID=\"3\" Location=\"Music/relative.mp3\"/>"
        "</COLLECTION><PLAYLISTS><NODE Type=\"1\" Name=\"P\" KeyType=\"1\">"
        "<TRACK Key=\"file:///" + escapes + "\"/><TRACK Key=\"" + fileUrl (here) + "\"/>"
        "</NODE><NODE Type=\"1\" Name=\"Q\"><TRACK Key=\"1\"/><TRACK Key=\"2\"/></NODE></PLAYLISTS></DJ_PLAYLISTS>"));
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.tracks.size(), 1u);
    EXPECT_EQ (result.tracks[0].path, here);
    EXPECT_EQ (result.dropped, 2);
    EXPECT_EQ (result.missing, 0);
    ASSERT_EQ (result.crates.size(), 2u);
    EXPECT_EQ (result.crates[0].paths, juce::StringArray (here.getFullPathName()));
    EXPECT_EQ (result.crates[1].paths, juce::StringArray (here.getFullPathName()));
}

// Files are read in pieces: a character cut by a piece's end, a byte that
// is no UTF-8, a byte-order mark or UTF-16 all read as the text they hold.
TEST (DamagedCollections, AnyByteOfAFileReadsAsText)
{
    ScratchFolder scratch;
    const auto collection = [] (const std::string& comment)
    {
        return "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Comments=\"" + comment
             + "\" Location=\"file://localhost/nowhere-corandel/a.mp3\"/></COLLECTION></DJ_PLAYLISTS>";
    };
    const auto commentOf = [&scratch] (const std::string& bytes)
    {
        const auto file = scratch.write ("rekordbox.xml", Bytes (bytes.begin(), bytes.end()));
        const auto result = im::rekordboxXml (file);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        return result.tracks.size() == 1 ? result.tracks[0].comment : juce::String ("(no track)");
    };

    // "é" split by the end of the first piece read (1 MiB).
    const std::string head = collection ("");
    // The attribute's name, the equals sign and the quote are 10 characters, so this is the offset
    // of the comment's first byte.
    const auto at = head.find ("Comments=\"") + 10;
    // The head's first part and the padding make 1,048,575 bytes, so c3 is the last byte of the
    // first 1,048,576 and a9 the first one after them. Without subtracting at, the whole character
    // would lie in the second piece.
    std::string padded (head.substr (0, at) + std::string ((1 << 20) - 1 - at, 'x') + "\xc3\xa9" + head.substr (at));
    EXPECT_EQ (commentOf (padded), juce::String::repeatedString ("x", (1 << 20) - 1 - (int) at) + utf8 ("\xc3\xa9"));

    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it. The lone ff comes back as the replacement character U+FFFD, ef bf bd in UTF-8, and the
    // letters around it survive.
    EXPECT_EQ (commentOf (collection ("a\xff" "b")), utf8 ("a\xef\xbf\xbd" "b"));
    EXPECT_EQ (commentOf ("\xef\xbb\xbf" + collection ("bom")), "bom");

    // ff fe is the byte-order mark of little-endian UTF-16. The loop then follows each byte with a
    // zero, which is right for ASCII but turns the two UTF-8 bytes of the é into two units, c3 00
    // a9 00.
    std::string utf16 ("\xff\xfe");
    for (const char c : collection (utf8 ("caf\xc3\xa9").toStdString()))
        utf16 += std::string { c, '\0' };
    // (the one non-ASCII character as UTF-16LE)
    const auto e = utf16.find (std::string ("\xc3\0\xa9\0", 4));
    // U+00E9 is the single unit e9 00. The explicit lengths keep the zero bytes, at which a plain
    // literal would end.
    utf16.replace (e, 4, std::string ("\xe9\0", 2));
    EXPECT_EQ (commentOf (utf16), utf8 ("caf\xc3\xa9"));
}

// Pieces read straight into the parser's room and pieces repaired first
// follow each other in any order: every track of a long file keeps its text.
TEST (DamagedCollections, RepairedAndPlainPiecesFollowEachOther)
{
    ScratchFolder scratch;
    std::string text = "<DJ_PLAYLISTS><COLLECTION>";
    std::vector<std::string> comments;
    // Runs until the text reaches 5 MiB, so the file spans more than five pieces of 1 MiB. The 0
    // to 12 trailing letters vary the length of the elements, which moves the piece ends to
    // different places within them.
    for (int i = 0; text.size() < 5 * (1 << 20); ++i)
    {
        // every 997th comment holds a byte that is no UTF-8, the others a
        // two-byte character that now and then straddles a piece's end
        comments.push_back (i % 997 == 0 ? "bad\xfe" + std::to_string (i) : std::to_string (i) + "\xc3\xa9" + std::string ((std::size_t) (i % 13), 'y'));
        text += "<TRACK TrackID=\"" + std::to_string (i) + "\" Comments=\"" + comments.back()
              + "\" Location=\"file://localhost/nowhere-corandel/a.mp3\"/>";
    }
    text += "</COLLECTION></DJ_PLAYLISTS>";
    const auto file = scratch.write ("rekordbox.xml", Bytes (text.begin(), text.end()));

    const auto result = im::rekordboxXml (file);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    // Every track names the same location, so this also requires that a repeated location is kept
    // once for each element; the loop below relies on equal sizes for its index.
    ASSERT_EQ (result.tracks.size(), comments.size());
    for (std::size_t i = 0; i < comments.size(); ++i)
    {
        const auto expected = corandel::utf8::decode (comments[i].data(), comments[i].size());
        ASSERT_EQ (result.tracks[i].comment, expected) << "track " << i;
    }
}

// The count of tracks a collection states takes their room at once, but
// never more than the document could hold: a small file claiming billions
// reserves next to nothing, and a wrong count still reads every track.
TEST (DamagedCollections, StatedTrackCountsReserveNoMoreThanTheFileHolds)
{
    // A right count, one too low, one far too high, one beyond 64 bits, a negative one and texts
    // that are no number: both tracks must be read each time.
    for (const char* stated : { "2", "1", "2000000000", "99999999999999999999", "-5", "abc", "" })
    {
        juce::String rekordbox, traktor;
        rekordbox << "<DJ_PLAYLISTS><COLLECTION Entries=\"" << stated << "\">"
                  << "<TRACK TrackID=\"1\" Location=\"file://localhost/nowhere-corandel/a.mp3\"/>"
                  << "<TRACK TrackID=\"2\" Location=\"file://localhost/nowhere-corandel/b.mp3\"/>"
                  << "</COLLECTION></DJ_PLAYLISTS>";
        traktor << "<NML><COLLECTION ENTRIES=\"" << stated << "\">"
                << "<ENTRY><LOCATION DIR=\"/:nowhere-corandel/:\" FILE=\"a.mp3\" VOLUME=\"\"/></ENTRY>"
                << "<ENTRY><LOCATION DIR=\"/:nowhere-corandel/:\" FILE=\"b.mp3\" VOLUME=\"\"/></ENTRY>"
                << "</COLLECTION></NML>";
        for (const auto& [result, size] : { std::pair { im::rekordboxXmlText (rekordbox), rekordbox.getNumBytesAsUTF8() },
                                            std::pair { im::traktorNmlText (traktor), traktor.getNumBytesAsUTF8() } })
        {
            EXPECT_TRUE (result.error.isEmpty()) << stated;
            EXPECT_EQ (result.tracks.size(), 2u) << stated;
            // Capacity, unlike size, shows what was reserved. The document's length divided by the
            // fewest bytes per track bounds it; the floor of 2 covers the two tracks that are
            // really stored when the quotient is smaller.
            EXPECT_LE (result.tracks.capacity(), std::max<std::size_t> (2, size / im::detail::kFewestBytesPerTrack)) << stated;
        }
    }
}

// The parser reads ahead of the tracks taken, up to a few batches of
// elements: asked to stop with far more of the file waiting, a reader stops
// at once rather than wait for room that never comes.
TEST (DamagedCollections, ReadersStopWithMuchOfTheFileWaiting)
{
    ScratchFolder scratch;
    std::string rekordbox ("<DJ_PLAYLISTS><COLLECTION>"), traktor ("<NML><COLLECTION>");
    for (int i = 0; i < 50000; ++i)
    {
        const auto n = std::to_string (i);
        rekordbox += "<TRACK TrackID=\"" + n + "\" Location=\"file://localhost/nowhere-corandel/" + n + ".mp3\"/>";
        traktor += "<ENTRY><LOCATION DIR=\"/:nowhere-corandel/:\" FILE=\"" + n + ".mp3\" VOLUME=\"\"/></ENTRY>";
    }
    rekordbox += "</COLLECTION></DJ_PLAYLISTS>";
    traktor += "</COLLECTION></NML>";
    const auto xml = scratch.write ("rekordbox.xml", juce::String (rekordbox));
    const auto nml = scratch.write ("collection.nml", juce::String (traktor));

    int asked = 0;
    // Makes a callback that says stop on its nth call. The inner lambda copies n, which is gone
    // once stopAt returns, and shares asked by reference, so asked has to be set back to 0 before
    // each read.
    const auto stopAt = [&asked] (int n) { return [&asked, n] { return ++asked >= n; }; };
    for (const int n : { 1, 3, 20000 })
    {
        asked = 0;
        EXPECT_EQ (im::rekordboxXml (xml, stopAt (n)).error, "stopped");
        EXPECT_EQ (asked, n);
        asked = 0;
        EXPECT_EQ (im::traktorNml (nml, stopAt (n)).error, "stopped");
        EXPECT_EQ (asked, n);
    }
}

// Asked to stop, a reader stops at the next track and keeps nothing.
TEST (DamagedCollections, ReadersStopBetweenTracks)
{
    ScratchFolder scratch;
    juce::String rekordbox ("<DJ_PLAYLISTS><COLLECTION>"), traktor ("<NML><COLLECTION>");
    for (int i = 0; i < 100; ++i)
    {
        rekordbox << "<TRACK TrackID=\"" << i << "\" Location=\"file://localhost/nowhere-corandel/" << i << ".mp3\"/>";
        traktor << "<ENTRY><LOCATION DIR=\"/:nowhere-corandel/:\" FILE=\"" << i << ".mp3\" VOLUME=\"\"/></ENTRY>";
    }
    rekordbox << "</COLLECTION></DJ_PLAYLISTS>";
    traktor << "</COLLECTION></NML>";
    const auto xml = scratch.write ("rekordbox.xml", rekordbox);
    const auto nml = scratch.write ("collection.nml", traktor);

    for (const auto& read : { std::function<ImportResult (std::function<bool()>)> ([&] (auto stop) { return im::rekordboxXml (xml, stop); }),
                              std::function<ImportResult (std::function<bool()>)> ([&] (auto stop) { return im::traktorNml (nml, stop); }) })
    {
        int asked = 0;
        const auto stopped = read ([&asked] { return ++asked >= 3; });
        EXPECT_EQ (stopped.error, "stopped");
        EXPECT_EQ (asked, 3) << "asked once a track, and not again once stopped";
        EXPECT_TRUE (stopped.tracks.empty());
        EXPECT_TRUE (stopped.crates.empty());

        asked = 0;
        // The same file, never stopped, gives all 100 tracks, so the empty result above comes from
        // stopping. The check allows more questions than tracks, but not fewer.
        const auto whole = read ([&asked] { ++asked; return false; });
        EXPECT_TRUE (whole.error.isEmpty());
        EXPECT_EQ (whole.tracks.size(), 100u);
        EXPECT_GE (asked, 100);
    }
}

} // namespace
} // namespace corandel::test
