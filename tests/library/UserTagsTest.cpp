/*
 * Checks that tags, moods and crates are kept in memory, written to tags.json and crates.json, and
 * read back. A Library reads both files when constructed, so tests prepare files first and use a
 * second Library to see what reached the disk. Tag edits are written in the background;
 * flushWrites or the destructor makes sure that they have landed. Further tests cover odd, damaged
 * and differently encoded files, and the rules for moods, genres and crate removal.
 */
#include "LibraryTestSupport.h"

#include "library/TagsFile.h"

using namespace corandel;
using namespace corandel::test;

namespace
{
struct UserTagsTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;

    static juce::File tagsFile()    { return Library::libraryFolder().getChildFile ("tags.json"); }
    static juce::File cratesFile()  { return Library::libraryFolder().getChildFile ("crates.json"); }

    // Call it before constructing the Library that should read the text. The folder is created
    // first because a test may write before anything else has made it.
    static void writeLibraryFile (const juce::File& file, const juce::String& text)
    {
        Library::libraryFolder().createDirectory();
        file.replaceWithText (text);
    }

    // Looks only at the library folder itself. Zero means that no file was judged damaged.
    static int damagedCopies()
    {
        return Library::libraryFolder().getNumberOfChildFiles (juce::File::findFiles, "*.damaged-*");
    }
};
}

TEST_F (UserTagsTest, TagsAndCratesSurviveARestart)
{
    const juce::File file ("/music/House - One.mp3");
    // A juce::String made from the UTF-8 bytes: a bare CharPointer_UTF8 in a
    // StringArray list decays to char* and would be read as 8-bit text.
    const juce::String spaet (juce::CharPointer_UTF8 ("SP\xc3\x84T"));
    // The five bytes make four characters; read as 8-bit text they would make five.
    ASSERT_EQ (spaet.length(), 4);
    ASSERT_EQ (spaet[2], juce::juce_wchar (0xc4));
    {
        // The inner block destroys this library, and so finishes its writes, before the next one
        // reads the files.
        Library library;
        Tags t;
        t.colour = 5;
        t.energy = 4;
        t.moods = { "DEEP", spaet };
        t.note = "peak-time opener";
        t.genre = "House";
        library.setTags (file, t);
        library.crates.push_back ({ "WARM UP", { file.getFullPathName(), "/music/b.mp3" } });
        // The crate was pushed straight into the list, so nothing is saved until this call.
        library.saveCrates();
    }
    Library again;
    const auto t = again.tagsFor (file);
    EXPECT_EQ (t.colour, 5);
    EXPECT_EQ (t.energy, 4);
    EXPECT_EQ (t.moods, (juce::StringArray { "DEEP", spaet }));
    EXPECT_EQ (t.note, "peak-time opener");
    EXPECT_EQ (t.genre, "House");
    // DEEP is built in, so only the other mood counts as custom.
    EXPECT_EQ (again.customMoods, juce::StringArray { spaet });
    ASSERT_EQ (again.crates.size(), 1u);
    EXPECT_EQ (again.crates[0].name, "WARM UP");
    EXPECT_EQ (again.crates[0].files.size(), 2);
    EXPECT_TRUE (tagsFile().loadFileAsString().contains ("\r\n"));
}

TEST_F (UserTagsTest, FilesKeepTheirLayoutAndKeyOrder)
{
    // Gives the keys in the order in which the parser met them, which is their order in the file.
    // Anything that is not an object gives an empty list.
    auto namesOf = [] (const juce::var& object)
    {
        juce::StringArray names;
        if (auto* o = object.getDynamicObject())
            for (const auto& property : o->getProperties())
                names.add (property.name.toString());
        return names;
    };
    {
        Library library;
        Tags full { 3, 2, { "DEEP" }, "n", "g" };
        // Stored before /a.mp3 on purpose, so that the order in the file can't come from the order
        // of the edits.
        library.setTags (juce::File ("/b.mp3"), full);
        library.setTags (juce::File ("/a.mp3"), Tags { 0, 4 });
        library.crates.push_back ({ "EMPTY", {} });
        library.saveCrates();
    }
    const auto tags = juce::JSON::parse (tagsFile().loadFileAsString());
    EXPECT_EQ (namesOf (tags), (juce::StringArray { "tracks", "moods" }));
    EXPECT_EQ (namesOf (tags["tracks"]), (juce::StringArray { "/a.mp3", "/b.mp3" })) << "ascending by path";
    EXPECT_EQ (namesOf (tags["tracks"]["/b.mp3"]), (juce::StringArray { "colour", "energy", "moods", "note", "genre" }));
    EXPECT_EQ (namesOf (tags["tracks"]["/a.mp3"]), juce::StringArray { "energy" }) << "defaults are left out";
    // The only mood used is built in, so this list is empty, and it must still be written as an
    // array.
    EXPECT_TRUE (tags["moods"].isArray());

    const auto crates = juce::JSON::parse (cratesFile().loadFileAsString());
    ASSERT_TRUE (crates.isArray());
    EXPECT_EQ (namesOf (crates[0]), (juce::StringArray { "name", "files" }));
    EXPECT_TRUE (crates[0]["files"].isArray());
}

TEST_F (UserTagsTest, DefaultTagsStayInMemoryButLeaveTheFile)
{
    const juce::File file ("/music/a.mp3");
    {
        Library library;
        // Default tags leave an entry in the map, which is what the count shows, while the writer
        // skips them.
        library.setTags (file, {});
        EXPECT_EQ (library.tags.count (file.getFullPathName()), 1u);
        // The library is still alive here, so without this wait the file might be read before the
        // background write is done.
        library.flushWrites();
        EXPECT_FALSE (tagsFile().loadFileAsString().contains ("a.mp3"));
    }
    Library again;
    EXPECT_TRUE (again.tagsFor (file).isDefault());
}

TEST_F (UserTagsTest, TagLookupIsExactButRowsMatchIgnoringCase)
{
    Library library;
    Entry row;
    row.file = juce::File ("/Music/Track.mp3");
    Entry other = row;
    other.file = juce::File ("/music/track.MP3");
    // Rows are put in directly, with no scan; their paths differ from the tagged one only in
    // letter case.
    library.entries = { row, other };

    Tags t;
    t.colour = 2;
    t.genre = "Dub";
    int changes = 0;
    library.onChange = [&] { ++changes; };
    library.setTags (juce::File ("/music/track.mp3"), t);
    EXPECT_EQ (library.entries[0].colour, 2);
    EXPECT_EQ (library.entries[1].userGenre, "Dub");
    // The tags are stored under the lower-case path alone, so this spelling finds none, even
    // though the row with it has just been updated.
    EXPECT_TRUE (library.tagsFor (juce::File ("/Music/Track.mp3")).isDefault());
    // One call for the edit, not one for each matching row.
    EXPECT_EQ (changes, 1);
}

TEST_F (UserTagsTest, FileValuesAreClampedAndWrongTypesDefaulted)
{
    writeLibraryFile (tagsFile(), R"({"tracks": {
        "/a.mp3": {"colour": 12, "energy": -2, "moods": "DARK", "note": 5},
        "/b.mp3": [1, 2],
        "/c.mp3": {"colour": 1e999, "energy": 3.9, "moods": ["X", "X"]}
      }, "moods": ["NEW", "NEW", 7]})");
    Library library;
    // Colour 12 is held to 8 and energy -2 to 0. A mood that is a string instead of a list is
    // dropped, while the number 5 becomes the note "5".
    EXPECT_EQ (library.tagsFor (juce::File ("/a.mp3")).colour, 8);
    EXPECT_EQ (library.tagsFor (juce::File ("/a.mp3")).energy, 0);
    EXPECT_TRUE (library.tagsFor (juce::File ("/a.mp3")).moods.isEmpty());
    EXPECT_EQ (library.tagsFor (juce::File ("/a.mp3")).note, "5");
    // A track whose value is not an object keeps its place in the map, with default tags.
    EXPECT_EQ (library.tags.count ("/b.mp3"), 1u);
    EXPECT_TRUE (library.tagsFor (juce::File ("/b.mp3")).isDefault());
    // 1e999 is too large for a double and falls back to 0, while 3.9 is cut to 3.
    EXPECT_EQ (library.tagsFor (juce::File ("/c.mp3")).colour, 0);
    EXPECT_EQ (library.tagsFor (juce::File ("/c.mp3")).energy, 3);
    // Repeats stay in a track's own moods but are removed from the custom list. X is also missing
    // from that list: loading a track doesn't add its moods there.
    EXPECT_EQ (library.tagsFor (juce::File ("/c.mp3")).moods.size(), 2);
    EXPECT_EQ (library.customMoods, (juce::StringArray { "NEW", "7" }));
    // Well-formed JSON with odd values does not count as damage, so no copy is set aside.
    EXPECT_EQ (damagedCopies(), 0);
}

TEST_F (UserTagsTest, CratesFileShapes)
{
    writeLibraryFile (cratesFile(), R"([{"files": []}, 5, {"name": "SET", "files": ["/a", "/a", 3]}, {"name": "X", "files": {}}])");
    Library library;
    // Every array element becomes a crate, even the bare 5, which gets the fallback name and no
    // files. Dropping it would shift the crates after it.
    ASSERT_EQ (library.crates.size(), 4u);
    EXPECT_EQ (library.crates[0].name, "CRATE");
    EXPECT_EQ (library.crates[1].name, "CRATE");
    EXPECT_TRUE (library.crates[1].files.isEmpty());
    // Repeated paths are kept in a crate and numbers are turned into text.
    EXPECT_EQ (library.crates[2].files, (juce::StringArray { "/a", "/a", "3" }));
    EXPECT_TRUE (library.crates[3].files.isEmpty());

    // The top level must be an array; an object gives no crates at all.
    writeLibraryFile (cratesFile(), R"({"name": "not an array"})");
    Library other;
    EXPECT_TRUE (other.crates.empty());
}

TEST_F (UserTagsTest, DamagedFilesAreReadAsFarAsValidAndKeptAside)
{
    // Cut in the middle of a key in the third track; the crates text below is cut inside the last
    // path of crate B.
    const juce::String tags = R"({"tracks": {"/one.mp3": {"colour": 1}, "/two.mp3": {"colour": 2}, "/three.mp3": {"col)";
    const juce::String crates = R"([{"name": "A", "files": ["/1", "/2"]}, {"name": "B", "files": ["/3", "/4)";
    writeLibraryFile (tagsFile(), tags);
    writeLibraryFile (cratesFile(), crates);
    {
        Library library;
        EXPECT_EQ (library.tagsFor (juce::File ("/one.mp3")).colour, 1);
        EXPECT_EQ (library.tagsFor (juce::File ("/two.mp3")).colour, 2);
        ASSERT_EQ (library.crates.size(), 2u);
        EXPECT_EQ (library.crates[1].name, "B");
        // The unfinished string "/4 is dropped, but the crate keeps its name and the path read
        // before the cut.
        EXPECT_EQ (library.crates[1].files, juce::StringArray { "/3" });
        // One copy for each of the two files, made on loading, before anything is saved over them.
        EXPECT_EQ (damagedCopies(), 2);

        // A save now writes what was read; the original text is kept aside.
        library.setTags (juce::File ("/four.mp3"), Tags { 4 });
        library.saveCrates();
    }
    // Compares whole texts, as the copies must hold everything, the part that couldn't be read
    // included.
    juce::StringArray kept;
    for (const auto& f : Library::libraryFolder().findChildFiles (juce::File::findFiles, false, "*.damaged-*"))
        kept.add (f.loadFileAsString());
    EXPECT_TRUE (kept.contains (tags));
    EXPECT_TRUE (kept.contains (crates));
    Library again;
    // Comes from the damaged file by way of the new save, which shows that the rescued tags were
    // written back along with the edit.
    EXPECT_EQ (again.tagsFor (juce::File ("/two.mp3")).colour, 2);
    EXPECT_EQ (again.tagsFor (juce::File ("/four.mp3")).colour, 4);
}

TEST_F (UserTagsTest, FilesWithAByteOrderMarkAreReadAsText)
{
    // An editor may save the file with a byte-order mark (UTF-8 or UTF-16).
    const juce::String tags = R"({"tracks": {"/bom.mp3": {"colour": 3}}, "moods": ["LATE"]})";
    const juce::String crates = R"([{"name": "BOM", "files": ["/bom.mp3"]}])";
    struct Case { const char* name; bool utf16; };
    for (const auto& c : { Case { "utf-8", false }, Case { "utf-16", true } })
    {
        // Clears out the previous round, so that neither its files nor a set-aside copy can affect
        // this one.
        Library::libraryFolder().deleteRecursively();
        Library::libraryFolder().createDirectory();
        if (c.utf16)
        {
            // The two flags ask JUCE for UTF-16 and for the mark in front. The UTF-8 case writes
            // its three mark bytes by hand and then appends the text.
            tagsFile().replaceWithText (tags, true, true);
            cratesFile().replaceWithText (crates, true, true);
        }
        else
        {
            tagsFile().replaceWithData ("\xef\xbb\xbf", 3);
            tagsFile().appendText (tags);
            cratesFile().replaceWithData ("\xef\xbb\xbf", 3);
            cratesFile().appendText (crates);
        }
        Library library;
        EXPECT_EQ (library.tagsFor (juce::File ("/bom.mp3")).colour, 3) << c.name;
        EXPECT_EQ (library.customMoods, juce::StringArray { "LATE" }) << c.name;
        ASSERT_EQ (library.crates.size(), 1u) << c.name;
        EXPECT_EQ (library.crates[0].name, "BOM") << c.name;
        EXPECT_EQ (damagedCopies(), 0) << c.name;
    }
}

// Bytes that are no UTF-8 (a file saved as Latin-1) read as they always
// did: each becomes U+FFFD and the rest of the file is whole.
TEST_F (UserTagsTest, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    // In UTF-8, 0xe9 would open a three-byte sequence. The full stop or letter after it must
    // survive, so one bad byte may become one U+FFFD and take nothing with it.
    const std::string text = "{\"tracks\": {\"/caf\xe9.mp3\": {\"colour\": 2, \"note\": \"d\xe9j\xe0\"}}}";
    Library::libraryFolder().createDirectory();
    // Written as raw bytes, because going through a juce::String would change the encoding.
    tagsFile().replaceWithData (text.data(), text.size());
    Library library;
    const auto path = juce::String (juce::CharPointer_UTF8 ("/caf\xef\xbf\xbd.mp3"));
    EXPECT_EQ (library.tagsFor (juce::File (path)).colour, 2);
    EXPECT_EQ (library.tagsFor (juce::File (path)).note, juce::String (juce::CharPointer_UTF8 ("d\xef\xbf\xbdj\xef\xbf\xbd")));
    EXPECT_EQ (damagedCopies(), 0);
}

TEST_F (UserTagsTest, HostileFilesNeverCrash)
{
    // The first two nest 100000 objects and 500000 arrays without closing them; a parser that
    // calls itself for each level could run out of stack.
    const juce::String cases[] = {
        juce::String::repeatedString ("{\"a\":", 100000),
        juce::String::repeatedString ("[", 500000),
        "",
        "null",
    };
    for (const auto& text : cases)
    {
        writeLibraryFile (tagsFile(), text);
        writeLibraryFile (cratesFile(), text);
        Library library;
        EXPECT_TRUE (library.tags.empty());
        EXPECT_TRUE (library.crates.empty());
    }

    // Starts with a UTF-16 byte-order mark, with only four bytes after it.
    const unsigned char bytes[] = { 0xff, 0xfe, 0x00, 0x7b, 0x22, 0xc3 };
    Library::libraryFolder().createDirectory();
    tagsFile().replaceWithData (bytes, sizeof (bytes));
    Library library;
    EXPECT_TRUE (library.tags.empty());
}

TEST_F (UserTagsTest, CrateRemovals)
{
    Library library;
    library.crates = { { "A", { "/x", "/y", "/x" } }, { "B", {} } };
    int changes = 0;
    library.onChange = [&] { ++changes; };

    library.removeFromCrate (0, juce::File ("/x"));
    // Removing a path takes out every copy of it, here the first and the third entry.
    EXPECT_EQ (library.crates[0].files, juce::StringArray { "/y" });
    library.removeFromCrate (0, juce::File ("/absent"));
    library.removeFromCrate (7, juce::File ("/y"));
    library.removeCrate (-1);
    library.removeCrate (2);
    // Both in-range removeFromCrate calls report a change, even the one whose path isn't in the
    // crate. Crate 7, -1 and 2 lie outside the two crates and are ignored without a call.
    EXPECT_EQ (changes, 2);
    library.removeCrate (0);
    ASSERT_EQ (library.crates.size(), 1u);
    EXPECT_EQ (library.crates[0].name, "B");
    EXPECT_EQ (changes, 3);
    // Read while the first library is still alive and with no saveCrates call, so the removal
    // itself must have saved.
    Library again;
    ASSERT_EQ (again.crates.size(), 1u);
}

TEST_F (UserTagsTest, MoodsBuiltInThenCustom)
{
    Library library;
    Tags t;
    t.moods = { "DARK", "GRITTY", "dark" };
    library.setTags (juce::File ("/a.mp3"), t);
    // Moods are compared with letter case, so "dark" is custom although DARK is built in.
    EXPECT_EQ (library.customMoods, (juce::StringArray { "GRITTY", "dark" }));
    const auto all = library.moods();
    // Sixteen built-in moods, 0 to 15, followed by the two custom ones in the order they were
    // added.
    ASSERT_EQ (all.size(), 18);
    EXPECT_EQ (all[0], "DARK");
    EXPECT_EQ (all[15], "TOOL");
    EXPECT_EQ (all[16], "GRITTY");

    library.addMood ("");
    library.addMood ("PEAK");
    library.addMood ("LATE");
    library.addMood ("LATE");
    // The empty name, the built-in PEAK and the second LATE add nothing.
    EXPECT_EQ (library.customMoods, (juce::StringArray { "GRITTY", "dark", "LATE" }));
    Library again;
    EXPECT_EQ (again.customMoods, library.customMoods);
}

TEST_F (UserTagsTest, GenresMostFrequentFirst)
{
    Library library;
    EXPECT_TRUE (library.genres().isEmpty());
    auto row = [] (const char* user, const char* own)
    {
        Entry e;
        e.userGenre = user;
        e.genre = own;
        return e;
    };
    // A user genre hides the row's own, so these count as Techno 2, House 2 and Ambient 1, with
    // the empty row left out. House comes before Techno although Techno is met first, so ties
    // don't follow row order.
    library.entries = { row ("Techno", ""), row ("House", "Ambient"), row ("Techno", ""), row ("", "Ambient"),
                        row ("House", ""), row ("", "") };
    EXPECT_EQ (library.genres(), (juce::StringArray { "House", "Techno", "Ambient" }));
}

TEST_F (UserTagsTest, TheFastWriterLaysOutTheFileAsJuceDoes)
{
    // JUCE's own writer over the same content is the reference layout.
    auto juceText = [] (const std::map<juce::String, Tags>& tags, const juce::StringArray& moods)
    {
        auto* tracks = new juce::DynamicObject();
        for (const auto& [path, t] : tags)
            if (path.isNotEmpty() && ! t.isDefault())
                tracks->setProperty (path, tagsToVar (t));
        auto* root = new juce::DynamicObject();
        root->setProperty ("tracks", juce::var (tracks));
        root->setProperty ("moods", jsonArrayOf (moods));
        return juce::JSON::toString (juce::var (root), false);
    };
    // Covers characters that need care in JSON: quotes, a backslash, a tab, a two-byte letter and
    // a character beyond the 16-bit range.
    const juce::String odd (juce::CharPointer_UTF8 ("/m/\"q\"\\ \t\xc3\x84 \xf0\x9f\x8e\xb5.mp3"));
    // First nothing at all, then only default tags with a quote in a mood, then a mix with full,
    // partial, oddly named and empty-path tracks.
    const std::vector<std::pair<std::map<juce::String, Tags>, juce::StringArray>> cases {
        { {}, {} },
        { { { "/a.mp3", Tags {} } }, { "SP\"AT" } },
        { { { "/b.mp3", Tags { 3, 2, { "DEEP", "X" }, "line\nbreak", "House" } }, { "/a.mp3", Tags { 0, 4 } },
            { odd, Tags { 8 } }, { "", Tags { 1 } } },
          { "ONE", "TWO" } },
    };
    for (const auto& [tags, moods] : cases)
        EXPECT_EQ (tagsFileText (tags, moods), juceText (tags, moods));
}

TEST_F (UserTagsTest, TagEditsAreWrittenOffTheMessageThreadNewestFirst)
{
    const juce::File file ("/music/a.mp3");
    Library library;
    for (int energy = 1; energy <= 5; ++energy)
        library.setTags (file, Tags { 0, energy });
    // Five edits may be waiting or partly written; after this the file must hold the last, even if
    // earlier ones were skipped.
    library.flushWrites();
    Library reader;
    EXPECT_EQ (reader.tagsFor (file).energy, 5) << "only the newest content counts";

    // A library destroyed right after an edit still leaves it on disk.
    {
        Library quick;
        // No flush follows, so the destructor has to finish the write before the next library
        // reads the file.
        quick.setTags (file, Tags { 2, 1 });
    }
    Library again;
    EXPECT_EQ (again.tagsFor (file).colour, 2);
}
