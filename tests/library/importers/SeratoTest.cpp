/*
 * Lays out whole _Serato_ folders on disk, with a database, crates and tagged audio files, and
 * checks the tracks and crates that im::serato merges from them. The streams are nested records:
 * text fields go into a track record, and track records follow a version record. Folder tests run
 * the full import, where a grid in the audio file overrides the database's tempo, while the path,
 * record and text rules are tested directly through im::detail. The last tests cover damaged bytes
 * and a read that is asked to stop.
 */
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include "library/importers/ImportFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace corandel::test
{
namespace
{

namespace im = corandel::importer;

// Serato keeps paths relative to the drive's root; the scratch folder lies
// on the start-up disk, so its paths are stored without the leading "/".
juce::String stored (const juce::File& file)
{
    // Cuts the first character, so "/tmp/a.mp3" is stored as "tmp/a.mp3".
    return file.getFullPathName().substring (1);
}

// An empty bpm or comment leaves its field out, while an empty path is still written as an empty
// pfil; the two cases reach the reader differently.
Bytes dbTrack (const juce::String& path, const juce::String& bpm, const juce::String& comment)
{
    Bytes fields;
    append (fields, textRecord ("ttyp", "mp3"));
    append (fields, textRecord ("pfil", path));
    append (fields, textRecord ("tsng", "Title"));
    if (bpm.isNotEmpty())
        append (fields, textRecord ("tbpm", bpm));
    if (comment.isNotEmpty())
        append (fields, textRecord ("tcom", comment));
    // Four raw bytes instead of text: the reader must pass over the field by its length.
    append (fields, record ("uadd", { 0, 0, 0, 1 }));
    return record ("otrk", fields);
}

// The version record stands in front of the tracks, so the reader has to pass a record that is no
// otrk before it finds one.
Bytes database (const std::vector<Bytes>& tracks)
{
    Bytes out = seratoVersion ("2.0/Serato Scratch LIVE Database");
    for (const auto& t : tracks)
        append (out, t);
    return out;
}

// Crates use the same outer otrk id as the database, but keep the path in ptrk instead of pfil.
// The sort and column records before them hold no paths.
Bytes crate (const juce::StringArray& paths)
{
    Bytes out = seratoVersion ("1.0/Serato ScratchLive Crate");
    append (out, record ("osrt", textRecord ("tvcn", "song")));
    append (out, record ("ovct", textRecord ("tvcn", "song")));
    for (const auto& p : paths)
        append (out, record ("otrk", textRecord ("ptrk", p)));
    return out;
}

// The file carries a grid and no markers, so a tempo found for it can come from the file alone.
Bytes gridFile (float first, float bpm)
{
    return mp3With (id3Tag (id3Frame ("GEOB", geobData ("Serato BeatGrid", beatGrid1 (first, bpm)), 4)));
}

// Members are initialised in the order they are declared: scratch must stay first, because the
// others write through it, and the files exist before the constructor stores their paths. gone is
// only named, never written, which makes it the one missing track.
struct SeratoFixture
{
    ScratchFolder scratch;
    juce::File folder = scratch.get().getChildFile ("_Serato_");
    juce::File a = scratch.write ("Music/a.mp3", mp3With (id3Tag ({})));
    // The last character of the name lies outside the 16-bit range and takes two UTF-16 units, so
    // the path matches only if the reader joins the pair again.
    juce::File gridded = scratch.write (utf8 ("Music/\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb5.mp3"), gridFile (0.2f, 122.0f));
    juce::File crateOnly = scratch.write ("Other/crate only.mp3", gridFile (0.3f, 90.0f));
    juce::File crateOnlyPlain = scratch.write ("Other/plain.mp3", mp3With (id3Tag ({})));
    juce::File gone = scratch.get().getChildFile ("Music/gone.mp3");

    SeratoFixture()
    {
        // Three rows name the same file, with the tempo missing, then 126, then 127, to show which
        // value a merge keeps. The row with an empty path must bring no track.
        scratch.write ("_Serato_/database V2", database ({
            dbTrack (stored (a), "", "  first comment "),
            dbTrack (stored (a), "126.00", "second comment"),
            dbTrack (stored (a), "127.00", ""),
            dbTrack (gridded.getFullPathName(), "128.00", ""),    // absolute: used as it stands
            dbTrack (stored (gone), "-5", "x"),
            dbTrack ("", "100", "no path"),
        }));
        // "%%" in the file name separates a parent crate from its child and comes back as " / ".
        // The first track is listed again at the end on purpose.
        scratch.write ("_Serato_/Subcrates/Techno%%Peak Time.crate",
                       crate ({ stored (a), stored (crateOnly), stored (crateOnlyPlain), stored (a) }));
        scratch.write ("_Serato_/Subcrates/Empty.crate", crate ({}));
        // This crate and the text file below are decoys: neither may show up among the crates.
        scratch.write ("_Serato_/Subcrates/Nested/Deeper.crate", crate ({ stored (a) }));
        scratch.write ("_Serato_/Subcrates/notes.txt", juce::String ("not a crate"));
    }
};

// Returns a pointer into result, so result must outlive it. It is null when the file is not
// listed, which is why callers assert before they use it.
const ImportTrack* find (const ImportResult& result, const juce::File& file)
{
    for (const auto& t : result.tracks)
        if (t.path == file)
            return &t;
    return nullptr;
}

// Same contract as find, by the name shown to the user, after "%%" has been replaced.
const ImportCrate* findCrate (const ImportResult& result, const juce::String& name)
{
    for (const auto& c : result.crates)
        if (c.name == name)
            return &c;
    return nullptr;
}

TEST (Serato, ReadsDatabaseCratesAndFileTags)
{
    SeratoFixture f;
    const auto before = f.scratch.fingerprint();
    const auto result = im::serato (f.folder);
    ASSERT_TRUE (result.error.isEmpty()) << result.error;
    EXPECT_EQ (result.source, "Serato");

    // Database tracks first, then the crate-only ones; every path once.
    ASSERT_EQ (result.tracks.size(), 5u);
    // Six database rows leave three tracks: the three rows for one file merge and the row without
    // a path is dropped. The two files known only from a crate make five.
    EXPECT_EQ (result.tracks[0].path, f.a);
    EXPECT_EQ (result.tracks[1].path, f.gridded);
    EXPECT_EQ (result.tracks[2].path, f.gone);
    EXPECT_EQ (result.missing, 1);

    const auto& a = result.tracks[0];
    EXPECT_DOUBLE_EQ (a.bpm, 126.0);            // first positive tempo
    EXPECT_DOUBLE_EQ (a.firstBeat, -1);
    EXPECT_EQ (a.comment, "first comment");     // first non-empty comment
    EXPECT_EQ (a.colour, 0);

    EXPECT_DOUBLE_EQ (result.tracks[1].bpm, 122.0);   // the file's grid wins over the database
    EXPECT_NEAR (result.tracks[1].firstBeat, 0.2, 1e-6);
    EXPECT_DOUBLE_EQ (result.tracks[2].bpm, 0);       // "-5" is no tempo

    const auto* onlyInCrate = find (result, f.crateOnly);
    ASSERT_NE (onlyInCrate, nullptr);
    EXPECT_DOUBLE_EQ (onlyInCrate->bpm, 90.0);
    const auto* plain = find (result, f.crateOnlyPlain);
    ASSERT_NE (plain, nullptr);
    EXPECT_DOUBLE_EQ (plain->bpm, 0);
    EXPECT_DOUBLE_EQ (plain->firstBeat, -1);

    ASSERT_EQ (result.crates.size(), 2u);       // not the subfolder's, not the .txt
    const auto* techno = findCrate (result, "Techno / Peak Time");
    ASSERT_NE (techno, nullptr);
    // A crate keeps its order and its repeats, although the track list holds each path once.
    EXPECT_EQ (techno->paths, pathsOf ({ f.a, f.crateOnly,
                                                   f.crateOnlyPlain, f.a }));
    const auto* empty = findCrate (result, "Empty");
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->paths.isEmpty());

    EXPECT_EQ (f.scratch.fingerprint(), before);
}

TEST (Serato, ResolvesStoredPathsAgainstTheDrive)
{
    ScratchFolder scratch;
    const auto drive = scratch.get().getChildFile ("USB");
    // The list of drives is passed in, so the result does not depend on what is mounted on the
    // machine running the test.
    const juce::Array<juce::File> drives { drive };
    // Gives the full path as text; an empty string means that the stored path was refused.
    const auto on = [&] (const juce::String& folder, const juce::String& path)
    {
        return im::detail::seratoPath (juce::File (folder), path, drives).getFullPathName();
    };

    EXPECT_EQ (on ("/Users/dj/Music/_Serato_", "Users/dj/Music/a.mp3"), "/Users/dj/Music/a.mp3");
    // This drive is not in the list: its root is taken from the folder's place under /Volumes.
    EXPECT_EQ (on ("/Volumes/USB/_Serato_", "Sets/a.mp3"), "/Volumes/USB/Sets/a.mp3");
    EXPECT_EQ (on (drive.getChildFile ("_Serato_").getFullPathName(), "Sets/a.mp3"),
               drive.getChildFile ("Sets/a.mp3").getFullPathName());
    // A leading "/" still hangs off the drive: it never names the start-up disk's files.
    EXPECT_EQ (on (drive.getChildFile ("_Serato_").getFullPathName(), "/Users/dj/a.mp3"),
               drive.getChildFile ("Users/dj/a.mp3").getFullPathName());
    EXPECT_EQ (on ("/Users/dj/Music/_Serato_", "/Users/dj/a.mp3"), "/Users/dj/a.mp3");
    // Stored paths that climb out of the drive are not followed.
    EXPECT_EQ (on (drive.getChildFile ("_Serato_").getFullPathName(), "../../etc/passwd"), "");
    // "Sets/.." is back at the root and the second ".." would climb above it, so the path is
    // refused instead of being shortened to "/x.mp3".
    EXPECT_EQ (on ("/Users/dj/Music/_Serato_", "Sets/../../x.mp3"), "");
    EXPECT_EQ (on ("/Users/dj/Music/_Serato_", ""), "");
}

TEST (Serato, MissingPartsAndBadFolders)
{
    ScratchFolder scratch;
    // No file, a missing folder and a plain file in place of the folder all give the same error.
    EXPECT_EQ (im::serato (juce::File()).error, "no _Serato_ folder");
    EXPECT_EQ (im::serato (scratch.get().getChildFile ("none")).error, "no _Serato_ folder");
    const auto picked = scratch.write ("picked.mp3", Bytes { 1 });
    const auto fileResult = im::serato (picked);
    EXPECT_EQ (fileResult.error, "no _Serato_ folder");
    EXPECT_EQ (fileResult.source, "Serato");

    // Neither database nor crates: empty, no error.
    const auto bare = scratch.get().getChildFile ("bare/_Serato_");
    bare.createDirectory();
    const auto empty = im::serato (bare);
    EXPECT_TRUE (empty.error.isEmpty());
    EXPECT_TRUE (empty.tracks.empty());
    EXPECT_TRUE (empty.crates.empty());

    // Crates alone bring their tracks.
    scratch.write ("crates/_Serato_/Subcrates/Set.crate", crate ({ stored (picked) }));
    // picked is one byte long and holds no tag, but a crate entry for an existing file is enough
    // to make it a track.
    const auto crates = im::serato (scratch.get().getChildFile ("crates/_Serato_"));
    ASSERT_EQ (crates.tracks.size(), 1u);
    EXPECT_EQ (crates.tracks[0].path, picked);
    EXPECT_EQ (crates.missing, 0);
}

TEST (Serato, TruncatedAndAbsurdRecords)
{
    // The second record claims more bytes than remain: only the first counts.
    const auto first = dbTrack ("/a.mp3", "120", "");
    auto second = dbTrack ("/b.mp3", "121", "");
    // A record is a four-byte id and a four-byte big-endian length, so byte 4 is the length's top
    // byte.
    second[4] = 0x7f;
    Bytes data = database ({ first, second });
    auto tracks = im::detail::readSeratoDatabase (data.data(), data.size());
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_EQ (tracks[0].pfil, "/a.mp3");

    // A field running past its record ends that record's fields only.
    Bytes fields = textRecord ("pfil", "/c.mp3");
    append (fields, textRecord ("tbpm", "99"));
    // The text "99" takes four bytes in UTF-16, so the fifth byte from the end is the low byte of
    // the length, which goes from 4 to 64.
    fields[fields.size() - 5] = 0x40;   // tbpm's length now passes the record
    data = database ({ record ("otrk", fields), first });
    tracks = im::detail::readSeratoDatabase (data.data(), data.size());
    ASSERT_EQ (tracks.size(), 2u);
    EXPECT_EQ (tracks[0].pfil, "/c.mp3");
    EXPECT_TRUE (tracks[0].tbpm.isEmpty());

    // Lengths of 0xffffffff, a record of 7 bytes, and a stream cut short.
    Bytes absurd { 'o', 't', 'r', 'k', 0xff, 0xff, 0xff, 0xff, 'p', 'f' };
    EXPECT_TRUE (im::detail::readSeratoDatabase (absurd.data(), absurd.size()).empty());
    // A field header alone takes eight bytes, so seven cannot hold one.
    Bytes small = record ("otrk", { 'p', 'f', 'i', 'l', 0, 0, 0 });
    EXPECT_TRUE (im::detail::readSeratoCrate (small.data(), small.size()).isEmpty());
    const auto whole = crate ({ "Music/a.mp3", "Music/b.mp3" });
    // Each length from 0 to one short of the whole is tried, so the stream ends inside ids,
    // lengths and texts alike.
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_LE (im::detail::readSeratoCrate (whole.data(), cut).size(), 2);
    EXPECT_EQ (im::detail::readSeratoCrate (whole.data(), whole.size()).size(), 2);

    // Odd lengths and lone surrogates in text.
    const Bytes text { 0x00, 'a', 0xd8, 0x00, 0x00, 'b', 0x00 };
    // The lone surrogate becomes U+FFFD and the odd last byte is dropped. The literal is split
    // because a b right after \xbd would be read as another hex digit.
    EXPECT_EQ (im::detail::utf16be (text.data(), text.size()), utf8 ("a\xef\xbf\xbd" "b"));
    const Bytes early { 0x00, 'a', 0x00, 0x00, 0x00, 'b' };
    // A zero unit ends the text, so the b behind it is not read.
    EXPECT_EQ (im::detail::utf16be (early.data(), early.size()), "a");
}

TEST (Serato, GarbageFilesGiveAPartialResult)
{
    ScratchFolder scratch;
    std::mt19937 random (99);
    Bytes garbage (4096);
    for (auto& b : garbage)
        b = (std::uint8_t) random();
    scratch.write ("_Serato_/database V2", garbage);
    scratch.write ("_Serato_/Subcrates/Junk.crate", garbage);
    scratch.write ("_Serato_/Subcrates/Zero.crate", Bytes {});
    const auto before = scratch.fingerprint();

    const auto result = im::serato (scratch.get().getChildFile ("_Serato_"));
    EXPECT_TRUE (result.error.isEmpty());
    // A crate comes from its file's existence: random bytes and an empty file both still count as
    // one.
    EXPECT_EQ (result.crates.size(), 2u);
    EXPECT_EQ (scratch.fingerprint(), before);
}

// Each damaged stream goes through both readers, since either may meet records meant for the
// other.
TEST (Serato, MutatedRecordsNeverCrash)
{
    const auto db = database ({ dbTrack ("/a.mp3", "120", "x"), dbTrack ("Music/b.mp3", "", "y") });
    const auto cr = crate ({ "Music/a.mp3", "/b.mp3" });
    std::mt19937 random (7);
    for (int round = 0; round < 3000; ++round)
    {
        for (const Bytes* source : { &db, &cr })
        {
            Bytes mutated = *source;
            const int edits = 1 + (int) (random() % 6);
            for (int e = 0; e < edits; ++e)
                mutated[random() % mutated.size()] = (std::uint8_t) random();
            if (round % 4 == 0)
                mutated.resize (random() % mutated.size());
            const auto tracks = im::detail::readSeratoDatabase (mutated.data(), mutated.size());
            const auto paths = im::detail::readSeratoCrate (mutated.data(), mutated.size());
            // Each source holds two track records; a higher count would mean that damaged lengths
            // led the reader to tracks that were never written.
            EXPECT_LE (tracks.size(), 2u);
            EXPECT_LE (paths.size(), 2);
        }
    }
}

TEST (Serato, AReadAskedToStopEndsBetweenTracks)
{
    SeratoFixture f;
    int asked = 0;
    // The callback says stop on its second call, after one track has had its turn. The result is
    // then emptied, not left partial, and asked staying at 2 shows that a yes is final.
    const auto stopped = im::serato (f.folder, [&asked] { return ++asked == 2; });
    EXPECT_EQ (asked, 2) << "asked before each track's file is opened";
    EXPECT_EQ (stopped.error, "stopped");
    EXPECT_TRUE (stopped.tracks.empty());
    EXPECT_TRUE (stopped.crates.empty());
    EXPECT_FALSE (im::serato (f.folder, [] { return false; }).tracks.empty());
}

} // namespace
} // namespace corandel::test
