/*
 * Writes a Traktor collection as NML text around files in a scratch folder and checks the tracks,
 * cues and playlists read back from it. An entry's LOCATION and a playlist's PRIMARYKEY are built
 * from the same volume, directory and file name, and a playlist reaches its tracks through that
 * match. Most tests pass the text to traktorNmlText or a file to traktorNml; path rules are tested
 * on traktorFile with a drive list of their own. Broken collections must give an error and no
 * tracks.
 */
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// DIR as Traktor writes it: every "/" as "/:".
juce::String traktorDir (const juce::File& folder)
{
    // "/tmp/Music" becomes "/:tmp/:Music/:"; the closing "/:" lets a file name follow directly.
    return xmlEscape (folder.getFullPathName().replace ("/", "/:") + "/:");
}

// The location is split over attributes, each escaped on its own, so that a name such as "Björk &
// Co.mp3" leaves the XML well formed.
juce::String location (const juce::String& volume, const juce::File& file)
{
    return "<LOCATION DIR=\"" + traktorDir (file.getParentDirectory()) + "\" FILE=\"" + xmlEscape (file.getFileName())
         + "\" VOLUME=\"" + xmlEscape (volume) + "\" VOLUMEID=\"" + xmlEscape (volume) + "\"></LOCATION>";
}

// The same three parts as in location, joined without anything between them, as in "Macintosh
// HD/:Music/:a.mp3". If the two drift apart, playlist entries no longer find their track and are
// dropped.
juce::String key (const juce::String& volume, const juce::File& file)
{
    return xmlEscape (volume) + traktorDir (file.getParentDirectory()) + xmlEscape (file.getFileName());
}

// scratch must be declared first, since the files after it are written through it while the
// members are initialised. gone gets a path but no file.
struct TraktorFixture
{
    ScratchFolder scratch;
    juce::File a = scratch.write ("Music/a.mp3", Bytes { 1 });
    juce::File b = scratch.write (utf8 ("Music/Bj\xc3\xb6rk & Co.mp3"), Bytes { 2 });
    juce::File gone = scratch.get().getChildFile ("Music/gone.mp3");

    // Builds the text anew on each call from the same files, so repeated calls agree. The first
    // entry's cues mix grid markers, cues with and without a hot cue slot, a loop, and a START of
    // 1e400, which is too large for a double. Another entry has no LOCATION, and the last one
    // names a file that does not exist.
    juce::String nml() const
    {
        juce::String t;
        // The playlist tree carries its own traps: Traktor's _LOOPS list, a key that matches no
        // entry, an ENTRY without a key, a second $ROOT inside the folder Gigs, a folder without
        // children and a playlist without a list.
        t << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
          << "<NML VERSION=\"19\"><HEAD COMPANY=\"www.native-instruments.com\" PROGRAM=\"Traktor\"></HEAD>\n"
          << "<MUSICFOLDERS></MUSICFOLDERS>\n"
          << "<COLLECTION ENTRIES=\"4\">\n"
          << "<ENTRY MODIFIED_DATE=\"2024/3/1\" TITLE=\"A\" ARTIST=\"DJ\">" << location ("Macintosh HD", a) << "\n"
          << "<ALBUM TITLE=\"x\"></ALBUM><MODIFICATION_INFO AUTHOR_TYPE=\"user\"></MODIFICATION_INFO>\n"
          << "<INFO BITRATE=\"320000\" GENRE=\"House\" COMMENT=\" peak time  \" COLOR=\"5\" PLAYTIME=\"300\"></INFO>\n"
          << "<TEMPO BPM=\"124.000061\" BPM_QUALITY=\"100.000000\"></TEMPO>\n"
          << "<LOUDNESS PEAK_DB=\"-0.1\"></LOUDNESS><MUSICAL_KEY VALUE=\"21\"></MUSICAL_KEY>\n"
          << "<CUE_V2 NAME=\"AutoGrid\" DISPL_ORDER=\"0\" TYPE=\"4\" START=\"1234.5\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"2\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"n.n.\" DISPL_ORDER=\"0\" TYPE=\"4\" START=\"5000\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"-1\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"Intro\" DISPL_ORDER=\"0\" TYPE=\"3\" START=\"20000\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"0\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"Later\" DISPL_ORDER=\"0\" TYPE=\"3\" START=\"30000\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"1\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"Loose\" DISPL_ORDER=\"0\" TYPE=\"0\" START=\"40000\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"-1\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"Loop\" DISPL_ORDER=\"0\" TYPE=\"5\" START=\"50000\" LEN=\"8000\" REPEATS=\"-1\" HOTCUE=\"7\"></CUE_V2>\n"
          << "<CUE_V2 NAME=\"Bad\" TYPE=\"0\" START=\"1e400\" HOTCUE=\"6\"></CUE_V2>\n"
          << "</ENTRY>\n"
          << "<ENTRY TITLE=\"B\">" << location ("Macintosh HD", b) << "<INFO COLOR=\"8\"></INFO></ENTRY>\n"
          << "<ENTRY TITLE=\"no location\"><INFO COMMENT=\"skipped\"></INFO></ENTRY>\n"
          << "<ENTRY TITLE=\"Gone\">" << location ("USB", gone) << "<INFO COLOR=\"0\"></INFO><TEMPO BPM=\"nan\"></TEMPO></ENTRY>\n"
          << "</COLLECTION>\n"
          << "<SETS ENTRIES=\"0\"></SETS>\n"
          << "<PLAYLISTS><NODE TYPE=\"FOLDER\" NAME=\"$ROOT\"><SUBNODES COUNT=\"4\">\n"
          << "<NODE TYPE=\"PLAYLIST\" NAME=\"_LOOPS\"><PLAYLIST ENTRIES=\"1\" TYPE=\"LIST\" UUID=\"1\">"
          << "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"" << key ("Macintosh HD", a) << "\"></PRIMARYKEY></ENTRY></PLAYLIST></NODE>\n"
          << "<NODE TYPE=\"PLAYLIST\" NAME=\"Peak\"><PLAYLIST ENTRIES=\"4\" TYPE=\"LIST\" UUID=\"2\">"
          << "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"" << key ("Macintosh HD", b) << "\"></PRIMARYKEY></ENTRY>"
          << "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"Macintosh HD/:elsewhere/:x.mp3\"></PRIMARYKEY></ENTRY>"
          << "<ENTRY></ENTRY>"
          << "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"" << key ("Macintosh HD", a) << "\"></PRIMARYKEY></ENTRY>"
          << "</PLAYLIST></NODE>\n"
          << "<NODE TYPE=\"FOLDER\" NAME=\"Gigs\"><SUBNODES COUNT=\"1\">"
          << "<NODE TYPE=\"FOLDER\" NAME=\"$ROOT\"><SUBNODES COUNT=\"1\"><NODE TYPE=\"PLAYLIST\" NAME=\"Club\">"
          << "<PLAYLIST ENTRIES=\"1\" TYPE=\"LIST\"><ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"" << key ("USB", gone)
          << "\"></PRIMARYKEY></ENTRY></PLAYLIST></NODE></SUBNODES></NODE>"
          << "</SUBNODES></NODE>\n"
          << "<NODE TYPE=\"FOLDER\" NAME=\"Empty folder\"></NODE>\n"
          << "<NODE TYPE=\"PLAYLIST\" NAME=\"No list\"></NODE>\n"
          << "</SUBNODES></NODE></PLAYLISTS>\n"
          << "<INDEXING></INDEXING></NML>\n";
        return t;
    }
};

TEST (Traktor, ReadsEntriesAsWritten)
{
    TraktorFixture f;
    const auto result = im::traktorNmlText (f.nml());
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.source, "Traktor");
    ASSERT_EQ (result.tracks.size(), 3u);   // the ENTRY without LOCATION is skipped
    EXPECT_EQ (result.missing, 1);

    const auto& a = result.tracks[0];
    EXPECT_EQ (a.path, f.a);
    EXPECT_EQ (a.comment, "peak time");
    EXPECT_EQ (a.colour, 5);
    // The tempo is kept as written, not rounded to 124.
    EXPECT_NEAR (a.bpm, 124.000061, 1e-9);
    // START is in milliseconds: 1234.5 becomes 1.2345 seconds. The marker also has HOTCUE 2, yet
    // slot 2 stays empty below.
    EXPECT_DOUBLE_EQ (a.firstBeat, 1.2345);   // first grid marker; never a hot cue
    EXPECT_DOUBLE_EQ (a.cue, 20.0);           // first memory cue wins
    // The same cue fills both the memory cue and slot 0: one with a HOTCUE number is not kept out
    // of the memory cue.
    EXPECT_DOUBLE_EQ (a.hot[0], 20.0);
    EXPECT_DOUBLE_EQ (a.hot[1], 30.0);
    EXPECT_DOUBLE_EQ (a.hot[2], -1);
    EXPECT_DOUBLE_EQ (a.hot[6], -1);          // unreadable START dropped
    // A loop gives only its start; its length of 8000 does not appear here.
    EXPECT_DOUBLE_EQ (a.hot[7], 50.0);

    EXPECT_EQ (result.tracks[1].path, f.b);
    EXPECT_EQ (result.tracks[1].colour, 0);   // 8 is no Traktor colour
    EXPECT_DOUBLE_EQ (result.tracks[1].bpm, 0);
    EXPECT_EQ (result.tracks[2].path, f.gone);
    // The text "nan" must not get through as a number, because NaN would slip past later
    // comparisons; the tempo stays unset.
    EXPECT_DOUBLE_EQ (result.tracks[2].bpm, 0);
}

TEST (Traktor, NamesPlaylistsAndSkipsItsOwn)
{
    TraktorFixture f;
    const auto result = im::traktorNmlText (f.nml());
    // Folders only add to names and make no crates themselves, and _LOOPS is left out although its
    // key matches a track.
    ASSERT_EQ (result.crates.size(), 3u);
    EXPECT_EQ (result.crates[0].name, "Peak");
    // Of the four entries, the unknown key and the empty one are dropped; the others keep their
    // order.
    EXPECT_EQ (result.crates[0].paths, pathsOf ({ f.b, f.a }));
    EXPECT_EQ (result.crates[1].name, "Club");   // a $ROOT folder anywhere starts the name afresh
    // The file is missing on disk, but the collection has an entry for it, so it stays in the
    // crate.
    EXPECT_EQ (result.crates[1].paths, juce::StringArray (f.gone.getFullPathName()));
    // A playlist node without a list inside still gives a crate, an empty one.
    EXPECT_EQ (result.crates[2].name, "No list");
    EXPECT_TRUE (result.crates[2].paths.isEmpty());
}

TEST (Traktor, ResolvesOtherDrivesOnlyAmongTheMountedOnes)
{
    ScratchFolder scratch;
    const auto usb = scratch.get().getChildFile ("media/USB");
    const auto onDrive = scratch.write ("media/USB/Sets/a.mp3", Bytes { 1 });
    scratch.write ("secret.mp3", Bytes { 2 });
    const juce::Array<juce::File> drives { usb };

    // The volume is compared with the drive folder's own name, and DIR is then followed below that
    // folder.
    EXPECT_EQ (im::detail::traktorFile ("USB", "/:Sets/:", "a.mp3", drives), onDrive);
    // Neither exists: the path stays and counts as missing.
    EXPECT_EQ (im::detail::traktorFile ("USB", "/:Sets/:", "b.mp3", drives).getFullPathName(), "/Sets/b.mp3");
    // A drive that is not mounted under its own name is looked for on the others.
    EXPECT_EQ (im::detail::traktorFile ("OTHER", "/:Sets/:", "a.mp3", drives), onDrive);
    // Without a volume no drive is searched, although this one holds the file; the path stands as
    // written.
    EXPECT_EQ (im::detail::traktorFile ("", "/:Sets/:", "a.mp3", drives).getFullPathName(), "/Sets/a.mp3");
    // A collection from Windows names its drive letter as the volume.
    EXPECT_EQ (im::detail::traktorFile ("C:", "/:Users/:dj/:Music/:", "x.mp3", drives).getFullPathName(),
               "/Users/dj/Music/x.mp3");

    // Hostile volumes and paths never leave the drive folders.
    EXPECT_EQ (im::detail::traktorFile ("USB", "/:../:../:", "secret.mp3", drives).getFullPathName(), "");
    EXPECT_EQ (im::detail::traktorFile ("", "/:../:../:", "secret.mp3", drives).getFullPathName(), "");
    EXPECT_EQ (im::detail::traktorFile ("USB", "/:Sets/:", "..", drives).getFullPathName(), "");
    // This file lies exactly where "USB/.." leads, so a volume named ".." that was accepted as a
    // drive would find it.
    scratch.write ("media/Sets/a.mp3", Bytes { 3 });
    const juce::File dotDot (usb.getFullPathName() + "/..");
    // The case below means something only if the File keeps ".." as its last part, so that is
    // checked first.
    ASSERT_EQ (dotDot.getFileName(), "..");
    EXPECT_EQ (im::detail::traktorFile ("..", "/:Sets/:", "a.mp3", { dotDot }).getFullPathName(), "/Sets/a.mp3");
    // A volume with a slash in it gets no search on the other drives, unlike the plain unknown
    // name above, which was found there.
    EXPECT_EQ (im::detail::traktorFile ("media/USB", "/:Sets/:", "a.mp3", drives).getFullPathName(), "/Sets/a.mp3");

    // A DIR that is not absolute names no file rather than one in the working folder.
    EXPECT_TRUE (im::detail::traktorFile ("USB", "Sets/:", "a.mp3", drives).getFullPathName().isEmpty());
}

TEST (Traktor, ReportsFilesItCannotRead)
{
    ScratchFolder scratch;
    EXPECT_EQ (im::traktorNml (scratch.get().getChildFile ("collection.nml")).error, "no collection.nml");
    // A folder in place of the file gives the same message as a missing file.
    EXPECT_EQ (im::traktorNml (scratch.get()).error, "no collection.nml");

    TraktorFixture f;
    const auto whole = f.nml();
    const juce::String kNotTraktor ("this is not a Traktor collection (collection.nml)");
    const auto half = whole.substring (0, whole.length() / 2);
    // What decides the message is whether the NML root was reached: another root, garbage or a cut
    // before it means a foreign file, a cut after it a damaged one. The expected line is the
    // number of lines in the half, as the parser gets to its last line before it fails.
    const std::pair<juce::String, juce::String> broken[] = {
        { "<DJ_PLAYLISTS/>", kNotTraktor },
        { "\x01\x02garbage", kNotTraktor },
        { half, "the file is cut off or damaged (line " + juce::String (juce::StringArray::fromLines (half).size()) + ")" },
        { whole.substring (0, 60), kNotTraktor },   // cut before the root
    };
    for (const auto& [text, error] : broken)
    {
        // Each round overwrites the same file, so no case sees text from the one before.
        const auto file = scratch.write ("collection.nml", text);
        const auto result = im::traktorNml (file);
        EXPECT_EQ (result.source, "Traktor");
        EXPECT_EQ (result.error, error) << text.substring (0, 80);
        EXPECT_TRUE (result.tracks.empty());
        EXPECT_TRUE (result.crates.empty());
    }
}

// Takes the route through the file on disk, which must give the same three tracks as the text
// alone.
TEST (Traktor, ReadsTheFileWithoutChangingIt)
{
    TraktorFixture f;
    const auto file = f.scratch.write ("collection.nml", f.nml());
    const auto before = f.scratch.fingerprint();
    const auto result = im::traktorNml (file);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.tracks.size(), 3u);
    EXPECT_EQ (f.scratch.fingerprint(), before);
}

} // namespace
} // namespace corandel::test

namespace corandel::test
{
namespace
{

TEST (Traktor, EveryCutOffCollectionIsRefused)
{
    TraktorFixture f;
    // The newline at the end goes, so that whole ends with the root's closing tag.
    const auto whole = f.nml().trimEnd();
    const auto end = whole.lastIndexOf ("</NML>");
    // Cuts stop short of the closing tag, so the root is unclosed in all of them. Steps of 7 limit
    // the number of parses and still end in tags, attributes and text.
    for (int cut = 1; cut < end; cut += 7)
    {
        const auto result = im::traktorNmlText (whole.substring (0, cut));
        EXPECT_FALSE (result.error.isEmpty()) << "cut at " << cut;
        // A shorter cut may fall before the root and get the other message, so there only some
        // error is asked for.
        if (cut > whole.indexOf ("<COLLECTION"))
            EXPECT_TRUE (result.error.startsWith ("the file is cut off or damaged (line ")) << "cut at " << cut << ": " << result.error;
        EXPECT_TRUE (result.tracks.empty());
    }
    // The uncut text must pass, or the refusals above would prove nothing.
    EXPECT_TRUE (im::traktorNmlText (whole).error.isEmpty());
}

} // namespace
} // namespace corandel::test
