/*
 * Feeds rekordbox collections to the importer and checks the tracks, the playlists turned into
 * crates, the count of missing files and the error texts. RekordboxFixture first puts real files
 * into a scratch folder, because its XML carries their paths and the count depends on what exists
 * on disk. Tests of the parsing pass text to rekordboxXmlText; those where reading a file matters
 * go through rekordboxXml. Broken documents must leave both tracks and crates empty, so a caller
 * never gets half a collection.
 */
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// Expected when no rekordbox root was recognised. Once the root's start tag has been read, broken
// text gets the "cut off or damaged" message instead.
const char* const kNotRekordbox = "this is not a rekordbox XML (File > Export Collection in xml format)";

// A collection as rekordbox 6 exports it, with files in a scratch folder.
struct RekordboxFixture
{
    // Must stay the first member: the initialisers below use it, and being destroyed last it
    // outlives the FakeMounts that points into it.
    ScratchFolder scratch;
    // This folder is never created, so there are no drives to find and drive-letter locations stay
    // unresolved whatever is plugged into the computer running the test.
    FakeMounts noDrives { scratch.get().getChildFile ("no drives") };
    juce::File plain = scratch.write ("Music/My Track.mp3", Bytes { 1, 2, 3 });
    // The + matters: fileUrl writes it as %2B, while a bare + in a location would be read as a
    // space and the file would not be found.
    juce::File accented = scratch.write (utf8 ("Music/Caf\xc3\xa9 \xc3\x91+1.mp3"), Bytes { 4 });
    // Has no TRACK in the collection; only a playlist entry names it, by location.
    juce::File outside = scratch.write ("Other/only in a playlist.mp3", Bytes { 5 });
    // Only a path, never written, so its track counts as missing.
    juce::File gone = scratch.get().getChildFile ("Music/gone.mp3");

    // Track 101 carries one mark for each rule: a Type that is no cue, two memory cues, two marks
    // for slot 7, the Nums 8 and -2 that fit no slot, a negative Start and an absent one. Entries
    // says 5 while four tracks follow, so the attribute cannot serve as the count. In the
    // playlists, KeyType 0 refers to a TrackID and KeyType 1 to a location.
    juce::String xml() const
    {
        juce::String t;
        t << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          << "<DJ_PLAYLISTS Version=\"1.0.0\">\n"
          << "  <PRODUCT Name=\"rekordbox\" Version=\"6.7.4\" Company=\"AlphaTheta\"/>\n"
          << "  <COLLECTION Entries=\"5\">\n"
          << "    <TRACK TrackID=\"101\" Name=\"My Track\" Artist=\"DJ\" Kind=\"MP3 File\" TotalTime=\"300\""
          << " AverageBpm=\"128.00\" Comments=\"  warm &amp; deep \" Rating=\"0\" Colour=\"0xFF007F\""
          << " Location=\"" << fileUrl (plain) << "\">\n"
          << "      <TEMPO Inizio=\"0.025\" Bpm=\"128.00\" Metro=\"4/4\" Battito=\"1\"/>\n"
          << "      <TEMPO Inizio=\"60.025\" Bpm=\"130.00\" Metro=\"4/4\" Battito=\"1\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"4\" Start=\"1.0\" Num=\"-1\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"8.5\" Num=\"-1\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"9.5\" Num=\"-1\"/>\n"
          << "      <POSITION_MARK Name=\"Drop\" Type=\"0\" Start=\"32.5\" Num=\"0\" Red=\"40\" Green=\"226\" Blue=\"20\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"-0.5\" Num=\"3\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"40\" Num=\"7\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"41\" Num=\"7\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"50\" Num=\"8\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Start=\"51\" Num=\"-2\"/>\n"
          << "      <POSITION_MARK Name=\"\" Type=\"0\" Num=\"1\"/>\n"
          << "    </TRACK>\n"
          << "    <TRACK TrackID=\"102\" Comments=\"\" Location=\"" << fileUrl (accented) << "\">\n"
          << "      <POSITION_MARK Start=\"2.25\"/>\n"
          << "    </TRACK>\n"
          << "    <TRACK TrackID=\"103\" Colour=\"0xFFFFFF\" Location=\"file://localhost/C:/Music/windows.mp3\"/>\n"
          << "    <TRACK TrackID=\"104\" Location=\"" << fileUrl (gone) << "\">\n"
          << "      <TEMPO Inizio=\"nan\" Bpm=\"1e999\"/>\n"
          << "      <POSITION_MARK Type=\"0\" Start=\"inf\" Num=\"2\"/>\n"
          << "    </TRACK>\n"
          << "  </COLLECTION>\n"
          << "  <PLAYLISTS>\n"
          << "    <NODE Type=\"0\" Name=\"ROOT\" Count=\"3\">\n"
          << "      <NODE Name=\"House\" Type=\"1\" KeyType=\"0\" Entries=\"4\">\n"
          << "        <TRACK Key=\"101\"/><TRACK Key=\"103\"/><TRACK Key=\"102\"/><TRACK Key=\"101\"/>\n"
          << "      </NODE>\n"
          << "      <NODE Type=\"0\" Name=\"Sets\" Count=\"2\">\n"
          << "        <NODE Name=\"House\" Type=\"1\" KeyType=\"1\" Entries=\"1\">\n"
          << "          <TRACK Key=\"" << fileUrl (outside) << "\"/>\n"
          << "        </NODE>\n"
          << "        <NODE Type=\"0\" Name=\"ROOT\" Count=\"1\">\n"
          << "          <NODE Name=\"Empty\" Type=\"1\" Entries=\"0\"/>\n"
          << "        </NODE>\n"
          << "      </NODE>\n"
          << "      <NODE Name=\"Lost\" Type=\"1\" KeyType=\"0\"><TRACK Key=\"999\"/><TRACK Key=\"103\"/></NODE>\n"
          << "    </NODE>\n"
          << "  </PLAYLISTS>\n"
          << "</DJ_PLAYLISTS>\n";
        return t;
    }
};

TEST (Rekordbox, ReadsTracksAsExported)
{
    RekordboxFixture f;
    const auto result = im::rekordboxXmlText (f.xml());
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.source, "rekordbox");

    // The Windows track is on no drive here: kept without a path, missing.
    ASSERT_EQ (result.tracks.size(), 4u);
    // The two are windows.mp3 and gone.mp3. The file named only by a playlist is not part of this
    // count.
    EXPECT_EQ (result.missing, 2);
    EXPECT_EQ (result.tracks[2].path, juce::File());
    // An unresolved path does not cost a track its other data: 0xFFFFFF still becomes colour 8.
    EXPECT_EQ (result.tracks[2].colour, 8);

    const auto& a = result.tracks[0];
    EXPECT_EQ (a.path, f.plain);
    // The entity is decoded and the blanks at both ends are trimmed.
    EXPECT_EQ (a.comment, "warm & deep");
    // 0xFF007F is 255, 0, 127, which maps to 7.
    EXPECT_EQ (a.colour, 7);
    EXPECT_DOUBLE_EQ (a.bpm, 128.0);          // only the first TEMPO
    EXPECT_DOUBLE_EQ (a.firstBeat, 0.025);
    EXPECT_DOUBLE_EQ (a.cue, 8.5);            // Type 4 skipped, first memory cue wins
    EXPECT_DOUBLE_EQ (a.hot[0], 32.5);
    EXPECT_DOUBLE_EQ (a.hot[3], -1);          // negative Start ignored
    EXPECT_DOUBLE_EQ (a.hot[7], 41.0);        // a later mark replaces
    EXPECT_DOUBLE_EQ (a.hot[1], -1);          // no Start
    for (int i : { 2, 4, 5, 6 })
        EXPECT_DOUBLE_EQ (a.hot[i], -1);

    const auto& b = result.tracks[1];
    EXPECT_EQ (b.path, f.accented);           // %-escapes and UTF-8 decoded
    // Without a TEMPO the track keeps its defaults, 0 for the tempo and -1 for the first beat.
    EXPECT_DOUBLE_EQ (b.bpm, 0);
    EXPECT_DOUBLE_EQ (b.firstBeat, -1);
    EXPECT_DOUBLE_EQ (b.cue, 2.25);           // Num absent reads as -1, Type absent as a cue
    EXPECT_EQ (b.colour, 0);

    // Non-numbers from a hostile file never become a grid or a cue.
    const auto& c = result.tracks[3];
    // A plain path is kept even though no file is there, unlike the Windows track, whose path is
    // empty.
    EXPECT_EQ (c.path, f.gone);
    // 1e999 overflows to infinity, and the other values are the words nan and inf; each falls back
    // to the value for "none".
    EXPECT_DOUBLE_EQ (c.bpm, 0);
    EXPECT_DOUBLE_EQ (c.firstBeat, -1);
    EXPECT_DOUBLE_EQ (c.hot[2], -1);
}

TEST (Rekordbox, NamesPlaylistsByTheirFolders)
{
    RekordboxFixture f;
    const auto result = im::rekordboxXmlText (f.xml());
    // Only the Type 1 nodes become crates, in the order they are written; folders just add to the
    // names.
    ASSERT_EQ (result.crates.size(), 4u);

    // The outermost ROOT is left out of the name.
    EXPECT_EQ (result.crates[0].name, "House");
    // The Windows track keeps its place by its location as written.
    EXPECT_EQ (result.crates[0].paths,
               (juce::StringArray { f.plain.getFullPathName(), juce::String ("C:/Music/windows.mp3"), f.accented.getFullPathName(),
                                    f.plain.getFullPathName() }));
    EXPECT_EQ (result.crates[1].name, "Sets / House");
    EXPECT_EQ (result.crates[1].paths, juce::StringArray (f.outside.getFullPathName()));
    // A folder called ROOT further down is an ordinary folder and stays in the name. The empty
    // playlist still becomes a crate, so it is not lost on import.
    EXPECT_EQ (result.crates[2].name, "Sets / ROOT / Empty");
    EXPECT_TRUE (result.crates[2].paths.isEmpty());
    EXPECT_EQ (result.crates[3].name, "Lost");
    // Key 999 matches no track and is dropped without an error; the entry after it is kept.
    EXPECT_EQ (result.crates[3].paths, juce::StringArray ("C:/Music/windows.mp3"));
}

// Only the element names vary in case here; the attributes keep their usual spelling. Bpm comes
// before Inizio, so attribute order must not matter either.
TEST (Rekordbox, AcceptsOtherLetterCaseInElementNames)
{
    RekordboxFixture f;
    const auto result = im::rekordboxXmlText ("<dj_playlists><collection><track TrackID=\"1\" Location=\""
                                              + fileUrl (f.plain) + "\"><tempo Bpm=\"99\" Inizio=\"0.1\"/></track>"
                                              "</collection></dj_playlists>");
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (result.tracks.size(), 1u);
    EXPECT_DOUBLE_EQ (result.tracks[0].bpm, 99.0);
    EXPECT_EQ (result.missing, 0);
}

TEST (Rekordbox, WindowsCollectionWithNoDriveHereIsAllMissing)
{
    ScratchFolder scratch;
    // The scratch folder is empty, so neither C: nor D: can be matched to a drive. It is declared
    // before this object, which therefore stops pointing at the folder before that is deleted.
    FakeMounts noDrives { scratch.get() };
    const auto result = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost/C:/Music/a.mp3\"/>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/D:/b.mp3\"/></COLLECTION>"
        "<PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\"><NODE Type=\"1\" Name=\"Set\"><TRACK Key=\"1\"/><TRACK Key=\"2\"/></NODE></NODE></PLAYLISTS>"
        "</DJ_PLAYLISTS>");
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.tracks.size(), 2u);
    EXPECT_EQ (result.missing, 2);
    ASSERT_EQ (result.crates.size(), 1u);
    // The entries keep their order and are written from the drive letter on, without the scheme,
    // the host or the slash before the letter.
    EXPECT_EQ (result.crates[0].paths, juce::StringArray ({ "C:/Music/a.mp3", "D:/b.mp3" }));
}

// Entries join their tracks whether the playlists are written after the
// collection (joined as they come) or before it (joined at the end): the
// last track of an ID wins, IDs that are no plain number are texts.
TEST (Rekordbox, PlaylistsJoinTheSameTracksBeforeOrAfterTheCollection)
{
    // ID 2 occurs twice with different files, and "01" stands beside "1". Comparing IDs by numeric
    // value would make those two the same track.
    const juce::String collection =
        "<COLLECTION>"
        "<TRACK TrackID=\"1\" Location=\"file://localhost/nowhere-corandel/one.mp3\"/>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/nowhere-corandel/old two.mp3\"/>"
        "<TRACK TrackID=\"a7\" Location=\"file://localhost/nowhere-corandel/text.mp3\"/>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/nowhere-corandel/two.mp3\"/>"
        "<TRACK TrackID=\"01\" Location=\"file://localhost/nowhere-corandel/zero one.mp3\"/>"
        "</COLLECTION>";
    const juce::String playlists =
        "<PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\"><NODE Type=\"1\" Name=\"Set\">"
        "<TRACK Key=\"2\"/><TRACK Key=\"99\"/><TRACK Key=\"a7\"/><TRACK Key=\"01\"/><TRACK Key=\"1\"/>"
        "</NODE></NODE></PLAYLISTS>";
    // Key 2 leads to two.mp3, the later of its tracks, and key 99 leads nowhere, so five entries
    // give four paths.
    const juce::StringArray expected ({ "/nowhere-corandel/two.mp3", "/nowhere-corandel/text.mp3",
                                        "/nowhere-corandel/zero one.mp3", "/nowhere-corandel/one.mp3" });
    for (const auto& document : { "<DJ_PLAYLISTS>" + collection + playlists + "</DJ_PLAYLISTS>",
                                  "<DJ_PLAYLISTS>" + playlists + collection + "</DJ_PLAYLISTS>" })
    {
        const auto result = im::rekordboxXmlText (document);
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        // The repeated ID changes only what playlists join to; both of its tracks stay in the
        // list.
        EXPECT_EQ (result.tracks.size(), 5u);
        ASSERT_EQ (result.crates.size(), 1u);
        EXPECT_EQ (result.crates[0].paths, expected) << document;
    }
}

TEST (Rekordbox, TracksOnAnotherComputerAreAllMissing)
{
    // The third location is a folder that normally exists, so a bare test for existence would
    // count it as found.
    const auto result = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION>"
        "<TRACK TrackID=\"1\" Location=\"file://localhost/nonexistent-corandel/a.mp3\"/>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/nonexistent-corandel/b.mp3\"/>"
        "<TRACK TrackID=\"3\" Location=\"file://localhost/tmp\"/>"
        "</COLLECTION></DJ_PLAYLISTS>");
    EXPECT_EQ (result.tracks.size(), 3u);
    EXPECT_EQ (result.missing, 3);    // a folder counts as missing too
}

TEST (Rekordbox, ReportsFilesItCannotRead)
{
    ScratchFolder scratch;
    // An absent file and a folder give the same error, settled before any XML is read.
    EXPECT_EQ (im::rekordboxXml (scratch.get().getChildFile ("none.xml")).error, "no file");
    EXPECT_EQ (im::rekordboxXml (scratch.get()).error, "no file");

    const char* const kDamaged = "the file is cut off or damaged (line 1)";
    // The root decides the message. In the second damaged text the quote is never closed and
    // swallows the rest; in the third a second closing tag follows the root. The unclosed comment
    // hides the root altogether, so that text does not count as a collection.
    const std::pair<const char*, const char*> broken[] = {
        { "", kNotRekordbox },
        { "not xml at all", kNotRekordbox },
        { "<NML><COLLECTION/></NML>", kNotRekordbox },
        { "<DJ_PLAYLISTS><COLLECTION><TRACK Location=\"file:///a.mp3\">", kDamaged },      // truncated
        { "<DJ_PLAYLISTS><COLLECTION><TRACK Location=\"file:///a.mp3></COLLECTION></DJ_PLAYLISTS>", kDamaged },
        { "<DJ_PLAYLISTS><COLLECTION></COLLECTION></DJ_PLAYLISTS></DJ_PLAYLISTS>", kDamaged },
        { "<?xml version=\"1.0\"?><!-- never closed <DJ_PLAYLISTS/>", kNotRekordbox },
    };
    for (const auto& [text, error] : broken)
    {
        const auto file = scratch.write ("broken.xml", juce::String (text));
        const auto result = im::rekordboxXml (file);
        EXPECT_EQ (result.source, "rekordbox");
        EXPECT_EQ (result.error, error) << text;
        EXPECT_TRUE (result.tracks.empty());
        EXPECT_TRUE (result.crates.empty());
        EXPECT_EQ (result.missing, 0);
    }
}

TEST (Rekordbox, HugeAttributeValuesAndTheFileStayUntouched)
{
    RekordboxFixture f;
    // The replaced text includes the blanks around the comment, so nothing is left to trim and the
    // length checked below is exactly 4 MiB.
    auto text = f.xml().replace ("  warm &amp; deep ", juce::String::repeatedString ("w", 4 * 1024 * 1024));
    // A colour of 100000 digits fits no integer; the import must still succeed with all four
    // tracks.
    text = text.replace ("0xFF007F", juce::String::repeatedString ("F", 100000));
    const auto file = f.scratch.write ("rekordbox.xml", text);
    // Taken after the XML is written and before the import, so a later difference in name, size,
    // time or content can only come from the import.
    const auto before = f.scratch.fingerprint();

    const auto result = im::rekordboxXml (file);
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (result.tracks.size(), 4u);
    EXPECT_EQ (result.tracks[0].comment.length(), 4 * 1024 * 1024);
    EXPECT_EQ (f.scratch.fingerprint(), before);
}

} // namespace
} // namespace corandel::test

namespace corandel::test
{
namespace
{

TEST (Rekordbox, EveryCutOffCollectionIsRefused)
{
    RekordboxFixture f;
    // Without the trim, a cut that lost just the final line break would still be a whole document
    // and would rightly be accepted.
    const auto whole = f.xml().trimEnd();
    const auto end = whole.lastIndexOf ("</DJ_PLAYLISTS>");
    // Once the root's start tag is whole the file is a collection, cut off.
    const auto rootStarted = whole.indexOf (whole.indexOf ("<DJ_PLAYLISTS"), ">") + 1;
    // Steps by 5 through the body, where each cut means another parse, and by 1 once inside the
    // closing tag. cut stays below the full length, so the complete text is never tried.
    // rootStarted lies just past the > of the root's start tag; its search begins at the root, or
    // it would stop at the > of the XML declaration.
    for (int cut = 1; cut < whole.length(); cut += cut < end ? 5 : 1)
    {
        const auto result = im::rekordboxXmlText (whole.substring (0, cut));
        if (cut < rootStarted)
            EXPECT_EQ (result.error, kNotRekordbox) << "cut at " << cut;
        else
            EXPECT_TRUE (result.error.startsWith ("the file is cut off or damaged (line ")) << "cut at " << cut << ": " << result.error;
        // Tracks read before the cut must be thrown away, not returned beside the error.
        EXPECT_TRUE (result.tracks.empty());
        EXPECT_TRUE (result.crates.empty());
    }
}

} // namespace
} // namespace corandel::test
