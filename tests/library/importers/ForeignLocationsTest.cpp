/*
 * Checks that locations written on other computers, as drive letters, Mac volumes or Traktor and
 * Serato paths, lead to the right files under the mounted drives, and that outsized input is
 * dropped or refused. Drives lays out two fake drives, ALPHA and USB, that share one relative
 * path, so the order of the search shows. One test asks resolveLocation directly; the others send
 * whole collections through the readers and compare paths, crates and counts. FakeMounts has to be
 * in place before a location is resolved, since it decides which drives are seen.
 */
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// Collections made on Windows and Macs, read on a machine whose drives are
// the folders under a scratch mount root.
struct Drives
{
    // Members are initialised in this order: root and mounts need scratch to exist first. On the
    // way out, mounts is destroyed before the folder it refers to.
    ScratchFolder scratch;
    juce::File root = scratch.get().getChildFile ("mnt");
    FakeMounts mounts { root };
    // The same relative path as usbBoth, so a result tells which drive was tried first.
    juce::File alpha = scratch.write ("mnt/ALPHA/Music/both.mp3", Bytes { 1 });
    juce::File usbBoth = scratch.write ("mnt/USB/Music/both.mp3", Bytes { 2 });
    juce::File usbOnly = scratch.write ("mnt/USB/Sets/a b.mp3", Bytes { 3 });
    juce::File alphaOnly = scratch.write ("mnt/ALPHA/Other/x.mp3", Bytes { 4 });
    // Lies next to mnt, outside both drives, where a path with enough .. steps would arrive.
    juce::File outside = scratch.write ("secret.mp3", Bytes { 5 });
};

TEST (ForeignLocations, ResolveUnderTheMountedDrives)
{
    Drives d;
    const auto drives = mountedDrives();
    ASSERT_EQ (drives.size(), 2);

    struct Case { const char* location; juce::File expected; bool names; };
    // The letter itself picks no drive: D:/Sets/a%20b.mp3 is found on USB because only USB has it.
    // A miss by letter leaves an empty file, while a miss below /Volumes keeps its path, which is
    // absolute here too. From mnt/USB, ../../secret.mp3 would reach the file outside, so that
    // location has to name nothing, as do a relative path and a bare C:.
    const Case cases[] = {
        // Windows drive letters: the rest of the path under each drive, first match wins.
        { "file://localhost/C:/Music/both.mp3", d.alpha, true },
        { "file://localhost/D:/Sets/a%20b.mp3", d.usbOnly, true },
        { "E:/Other/x.mp3", d.alphaOnly, true },
        { "file://localhost/c:\\Other\\x.mp3", d.alphaOnly, true },
        // A Mac volume: the drive of the same name first, then the others.
        { "file://localhost/Volumes/USB/Music/both.mp3", d.usbBoth, true },
        { "file://localhost/Volumes/GONE/Other/x.mp3", d.alphaOnly, true },
        // Misses keep naming a file, so that they count as missing.
        { "file://localhost/C:/Music/none.mp3", {}, true },
        { "file://localhost/Volumes/USB/none.mp3", juce::File ("/Volumes/USB/none.mp3"), true },
        // Never outside the drives, and nothing that is not a path.
        { "file://localhost/C:/../secret.mp3", {}, true },
        { "file://localhost/Volumes/USB/../../secret.mp3", {}, false },
        { "Music/both.mp3", {}, false },
        { "file://localhost/C:", {}, false },
    };
    for (const auto& c : cases)
    {
        const auto found = im::detail::resolveLocation (c.location, drives);
        EXPECT_EQ (found.file, c.expected) << c.location;
        EXPECT_EQ (found.names, c.names) << c.location;
    }
}

TEST (ForeignLocations, RekordboxExportsFromWindowsAndMacsImport)
{
    Drives d;
    const auto result = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><COLLECTION>"
        "<TRACK TrackID=\"1\" Location=\"file://localhost/C:/Music/both.mp3\"><TEMPO Bpm=\"124\" Inizio=\"0.1\"/></TRACK>"
        "<TRACK TrackID=\"2\" Location=\"file://localhost/Volumes/USB/Sets/a%20b.mp3\"/>"
        "<TRACK TrackID=\"3\" Location=\"file://localhost/D:/Music/missing.mp3\"/>"
        "</COLLECTION><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">"
        "<NODE Type=\"1\" Name=\"Set\"><TRACK Key=\"3\"/><TRACK Key=\"2\"/><TRACK Key=\"1\"/></NODE>"
        "<NODE Type=\"1\" Name=\"By file\" KeyType=\"1\"><TRACK Key=\"file://localhost/E:/Other/x.mp3\"/></NODE>"
        "</NODE></PLAYLISTS></DJ_PLAYLISTS>");

    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.tracks.size(), 3u);
    EXPECT_EQ (result.tracks[0].path, d.alpha);
    EXPECT_DOUBLE_EQ (result.tracks[0].bpm, 124.0);
    EXPECT_EQ (result.tracks[1].path, d.usbOnly);
    EXPECT_EQ (result.tracks[2].path, juce::File());
    EXPECT_EQ (result.missing, 1);

    ASSERT_EQ (result.crates.size(), 2u);
    // Follows the playlist's order 3, 2, 1 and not the collection's. The missing track stands
    // under its location without the URL prefix, the found ones under their paths on the drives.
    EXPECT_EQ (result.crates[0].paths, (juce::StringArray { juce::String ("D:/Music/missing.mp3"), d.usbOnly.getFullPathName(),
                                                            d.alpha.getFullPathName() }));
    // No track of the collection has this location; the key alone is resolved, from E: to the
    // ALPHA drive.
    EXPECT_EQ (result.crates[1].paths, pathsOf ({ d.alphaOnly }));
}

TEST (ForeignLocations, TraktorVolumeNotMountedFallsBackToTheOtherDrives)
{
    Drives d;
    const auto entry = [] (const char* volume, const char* dir, const char* file)
    {
        return juce::String ("<ENTRY><LOCATION VOLUME=\"") + volume + "\" DIR=\"" + dir + "\" FILE=\"" + file + "\"/></ENTRY>";
    };
    // STICK is not mounted and C: is a Windows volume, so these entries depend on the search
    // through the other drives.
    const auto result = im::traktorNmlText ("<NML><COLLECTION>"
                                            + entry ("USB", "/:Music/:", "both.mp3")
                                            + entry ("STICK", "/:Other/:", "x.mp3")
                                            + entry ("C:", "/:Sets/:", "a b.mp3")
                                            + entry ("STICK", "/:Other/:", "none.mp3")
                                            + "</COLLECTION></NML>");
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    ASSERT_EQ (result.tracks.size(), 4u);
    EXPECT_EQ (result.tracks[0].path, d.usbBoth);     // the drive of its name, though ALPHA comes first
    EXPECT_EQ (result.tracks[1].path, d.alphaOnly);
    EXPECT_EQ (result.tracks[2].path, d.usbOnly);
    // A miss keeps DIR and FILE joined as a path, without the volume's name.
    EXPECT_EQ (result.tracks[3].path.getFullPathName(), "/Other/none.mp3");
    EXPECT_EQ (result.missing, 1);
}

TEST (ForeignLocations, CopiedSeratoFolderResolvesBesideItself)
{
    ScratchFolder scratch;
    FakeMounts noDrives { scratch.get().getChildFile ("mnt") };
    // A USB stick copied into the home folder: "_Serato_" and the music side by side.
    const auto copy = scratch.get().getChildFile ("home/dj/stick copy");
    const auto track = scratch.write ("home/dj/stick copy/Sets/a.mp3", mp3With (id3Tag ({})));

    Bytes db = seratoVersion ("2.0/Serato Scratch LIVE Database");
    append (db, record ("otrk", textRecord ("pfil", "Sets/a.mp3")));
    append (db, record ("otrk", textRecord ("pfil", "Sets/gone.mp3")));
    scratch.write ("home/dj/stick copy/_Serato_/database V2", db);

    const auto result = im::serato (copy.getChildFile ("_Serato_"));
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (result.tracks.size(), 2u);
    // The test mounts no drive that holds Sets/a.mp3, so only the folder around _Serato_ leads to
    // the copied file.
    EXPECT_EQ (result.tracks[0].path, track);
    EXPECT_EQ (result.tracks[1].path.getFullPathName(), "/Sets/gone.mp3");   // the drive's path, missing
    EXPECT_EQ (result.missing, 1);
}

TEST (ForeignLocations, HostileFilesAreRefusedWithTheirOwnText)
{
    ScratchFolder scratch;
    FakeMounts noDrives { scratch.get() };

    // One location of 300,000 escapes: JUCE's unescaping is quadratic in it.
    const auto escapes = juce::String::repeatedString ("%41", 300000);
    const auto longLocation = im::rekordboxXml (scratch.write ("long.xml",
        "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost/" + escapes
        + "\"/></COLLECTION></DJ_PLAYLISTS>"));
    // An outsized location costs the file its one track, not the whole import: the error stays
    // empty and dropped accounts for the track.
    EXPECT_EQ (longLocation.error, "");
    EXPECT_TRUE (longLocation.tracks.empty());
    EXPECT_EQ (longLocation.dropped, 1);

    const auto longKey = im::rekordboxXmlText (
        "<DJ_PLAYLISTS><PLAYLISTS><NODE Type=\"1\" Name=\"P\" KeyType=\"1\"><TRACK Key=\"file:///" + escapes
        + "\"/></NODE></PLAYLISTS></DJ_PLAYLISTS>");
    EXPECT_EQ (longKey.error, "");
    ASSERT_EQ (longKey.crates.size(), 1u);
    // The playlist itself stays, although its only entry was dropped.
    EXPECT_TRUE (longKey.crates[0].paths.isEmpty());

    // 200,000 distinct attribute names: JUCE's parser interns each with a sorted insert.
    std::string many;
    for (int i = 0; i < 200000; ++i)
        many += " a" + std::to_string (i) + "=\"\"";
    const juce::String names (many);
    const char* const tooMany = "the file uses too many different attribute names to be a collection";
    EXPECT_EQ (im::rekordboxXmlText ("<DJ_PLAYLISTS><COLLECTION" + names + "/></DJ_PLAYLISTS>").error, tooMany);
    EXPECT_EQ (im::traktorNmlText ("<NML><COLLECTION" + names + "/></NML>").error, tooMany);

    // Spread over many elements, the names count just the same; real files pass.
    juce::String spread ("<NML><COLLECTION>");
    // Each element has a single attribute, so a count per element would never see the excess; only
    // the 1,100 names taken together pass the limit. Single quotes around the values must not hide
    // a name.
    for (int i = 0; i < 1100; ++i)
        spread << "<ENTRY x" << i << "='1'/>";
    EXPECT_EQ (im::traktorNmlText (spread + "</COLLECTION></NML>").error, tooMany);
    juce::String few ("<NML><COLLECTION>");
    // The repeated FILE counts once, which makes 1,023 + 1 names. Spaces around an equals sign
    // still leave a name to count, while the equals sign inside the value a=b must not add one.
    for (int i = 0; i < 1023; ++i)   // and FILE: 1024 names in all
        few << "<ENTRY x" << i << " = \"1\" FILE=\"a=b\"/>";
    EXPECT_EQ (im::traktorNmlText (few + "</COLLECTION></NML>").error, "");
}

} // namespace
} // namespace corandel::test
