/*
 * Checks the path from a FilterQuery to an ordered list of rows, without a view. SearchIndex::of()
 * gives the index shared by the browsers of one library, and runFilter() uses it with the query to
 * return row indexes and histogram counts. The larger part is a table of queries with the exact
 * rows expected; the rest covers when the index is rebuilt, and the key and tempo arithmetic that
 * MATCH and the table cells show.
 */
#include "BrowserFixture.h"

#include "browser/Camelot.h"
#include "browser/TrackFilter.h"

using namespace corandel;
using namespace corandel::ui;
using corandel::test::LibraryFixture;

namespace
{
class FilterTest : public LibraryFixture
{
protected:
    void SetUp() override { fill (test::standardRows()); }

    juce::StringArray run (const FilterQuery& q)
    {
        // Fetched on each run, so the result follows the library as it is now, including what a
        // case has just changed in it.
        auto index = SearchIndex::of (library);
        return titles (runFilter (library, *index, q).rows);
    }
};

// One line of the table. What set() does to the query is gone after the case, but what it does to
// the library stays for the cases after it.
struct Case
{
    const char* what;
    std::function<void (FilterQuery&, Library&)> set;
    juce::StringArray expected;   // in order
};
} // namespace

TEST_F (FilterTest, EveryCaseGivesItsRowsInOrder)
{
    // The captured code is a literal, so the pointer stays valid for as long as the table does.
    auto match = [] (double bpm, const char* code)
    {
        return [bpm, code] (FilterQuery& q, Library&) { q.match = true; q.refDeck = 1; q.refBpm = bpm; q.refCamelot = code; };
    };
    // default order: artist naturally (Ana = ana), then the exact artist text, then title
    const juce::StringArray all { "Deep Night", "Minus", "Warm Up", "Sun", "Half", "No Tempo", "Late", "Early", "Fast", "Rel" };

    // In the MATCH cases a tempo may be doubled or halved: Half at 63 fits 126, and Early at 59.9
    // counts as 119.8, about 5 % away. No Tempo passes when there is no reference tempo to compare
    // with. "none" leaves out Warm Up, the one row with a colour. An index past the end of the
    // folders or crates restricts nothing, whereas an existing but empty crate passes nothing.
    const std::vector<Case> cases {
        { "no filter", [] (FilterQuery&, Library&) {}, all },
        { "spaces around two words", [] (FilterQuery& q, Library&) { q.search = "  deep   house "; }, { "Deep Night" } },
        { "none finds untagged", [] (FilterQuery& q, Library&) { q.search = "none"; },
          { "Deep Night", "Minus", "Sun", "Half", "No Tempo", "Late", "Early", "Fast", "Rel" } },
        { "8a finds the code", [] (FilterQuery& q, Library&) { q.search = "8a"; }, { "Deep Night", "Half", "No Tempo" } },
        { "128 finds 127.5", [] (FilterQuery& q, Library&) { q.search = "128"; }, { "Warm Up", "Sun" } },
        { "126 finds 126.5", [] (FilterQuery& q, Library&) { q.search = "126"; }, { "Deep Night", "Late", "Rel" } },
        { "a word in the note", [] (FilterQuery& q, Library&) { q.search = "PEAK"; }, { "Late" } },
        { "user genre replaces the file's", [] (FilterQuery& q, Library&) { q.search = "dub"; }, { "Rel" } },
        { "MATCH 8A at 126", match (126, "8A"), { "Deep Night", "Minus", "Warm Up", "Half", "Rel" } },
        { "MATCH without reference tempo", match (0, "8A"), { "Deep Night", "Minus", "Warm Up", "Half", "No Tempo", "Rel" } },
        { "MATCH without reference code", match (126, ""),
          { "Deep Night", "Minus", "Warm Up", "Sun", "Half", "Late", "Early", "Rel" } },
        { "MATCH without reference deck",
          [] (FilterQuery& q, Library&) { q.match = true; q.refDeck = -1; q.refBpm = 126; q.refCamelot = "8A"; }, all },
        { "moods AND", [] (FilterQuery& q, Library&) { q.moodPicks = { "DARK", "WARM" }; }, { "Sun" } },
        { "moods exact case", [] (FilterQuery& q, Library&) { q.moodPicks = { "dark" }; }, {} },
        { "genres OR", [] (FilterQuery& q, Library&) { q.genrePicks = { "House", "Techno" }; },
          { "Deep Night", "Warm Up", "Sun", "No Tempo" } },
        { "bar 13 is 125 to under 130", [] (FilterQuery& q, Library&) { q.barPick = 13; },
          { "Deep Night", "Warm Up", "Sun", "Late", "Rel" } },
        { "bar 0 leaves out 59.9", [] (FilterQuery& q, Library&) { q.barPick = 0; }, { "Half" } },
        { "folder scope", [] (FilterQuery& q, Library&) { q.scopeKind = 1; q.scopeIndex = 1; }, { "Sun", "Late" } },
        { "stale folder scope", [] (FilterQuery& q, Library&) { q.scopeKind = 1; q.scopeIndex = 9; }, all },
        { "crate scope, exact paths",
          [] (FilterQuery& q, Library& lib)
          {
              // The third path is Warm Up in capitals. It must not match, since paths are compared
              // exactly. The crate names Late before Deep Night, yet the result keeps the default
              // order.
              lib.crates = { { "WARM UP", { lib.entries[5].file.getFullPathName(), lib.entries[0].file.getFullPathName(),
                                            lib.entries[1].file.getFullPathName().toUpperCase() } } };
              // scopeIndex keeps its default, which selects this single crate.
              q.scopeKind = 3;
          },
          { "Deep Night", "Late" } },
        { "empty crate passes nothing",
          [] (FilterQuery& q, Library& lib) { lib.crates = { { "EMPTY", {} } }; q.scopeKind = 3; }, {} },
        { "stale crate scope", [] (FilterQuery& q, Library& lib) { lib.crates.clear(); q.scopeKind = 3; q.scopeIndex = 2; }, all },
        { "CRATES header restricts nothing", [] (FilterQuery& q, Library&) { q.scopeKind = 2; }, all },
        { "KEY order 2A before 10A", [] (FilterQuery& q, Library&) { q.sortColumn = 8; q.search = "a"; },
          { "Fast", "Early", "Sun", "Minus", "Deep Night", "Half", "No Tempo", "Rel", "Warm Up", "Late" } },
        { "ARTIST sort keeps library order for case variants",
          [] (FilterQuery& q, Library&) { q.sortColumn = 5; q.search = "an"; }, { "Deep Night", "Warm Up", "Minus" } },
        { "ARTIST descending, equal rows keep library order",
          [] (FilterQuery& q, Library&) { q.sortColumn = 5; q.sortForwards = false; q.search = "an"; },
          { "Deep Night", "Warm Up", "Minus" } },
        { "BPM ascending", [] (FilterQuery& q, Library&) { q.sortColumn = 7; q.search = "house"; },
          { "Deep Night", "Sun" } },
        { "BPM descending", [] (FilterQuery& q, Library&) { q.sortColumn = 7; q.sortForwards = false; q.genrePicks = { "House" }; },
          { "Sun", "Deep Night" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh query for each case, so no pick or sort carries over.
        FilterQuery q;
        c.set (q, library);
        // Joined into one text, so a failure prints both complete lists and a wrong order shows as
        // well as a wrong row.
        EXPECT_EQ (run (q).joinIntoString (" | "), c.expected.joinIntoString (" | "));
    }
}

TEST_F (FilterTest, HistogramCountsBeforeTheBarPick)
{
    auto index = SearchIndex::of (library);
    FilterQuery q;
    const auto all = runFilter (library, *index, q);
    q.barPick = 13;
    const auto picked = runFilter (library, *index, q);
    // The bars have to keep their heights while one is picked; if the pick were counted, the other
    // bars would drop to zero and could not be chosen next.
    EXPECT_EQ (all.counts, picked.counts);
    EXPECT_EQ (all.counts[13], 5);
    EXPECT_EQ (all.counts[0], 1);   // 63
    EXPECT_EQ (all.counts[12], 1);  // 124
    int total = 0;
    for (int c : all.counts)
        total += c;
    EXPECT_EQ (total, 7);   // 59.9, 185 and no tempo in no bar
}

TEST_F (FilterTest, DefaultOrderIsTheSameWhateverTheLibraryOrder)
{
    // artists that differ only in case must not make the order depend on
    // where rows sit in the library
    fill ({ { "b", "abc", "", 120, "" }, { "a", "ABC", "", 120, "" }, { "c", "Abc", "", 120, "" }, { "a", "abc", "", 120, "" } });
    // An empty query gives the default order.
    const auto forwards = run ({});
    std::reverse (library.entries.begin(), library.entries.end());
    // The entries were reversed directly, so the count has to go up by hand. Otherwise the index
    // would still describe the former positions.
    ++library.changes;
    const auto backwards = run ({});
    EXPECT_EQ (forwards.joinIntoString (","), backwards.joinIntoString (","));
    EXPECT_EQ (forwards.joinIntoString (","), "a,c,a,b");   // ABC, Abc, abc (a then b)
}

TEST_F (FilterTest, IndexRebuildsOncePerLibraryChangeForAllItsBrowsers)
{
    auto one = SearchIndex::of (library), two = SearchIndex::of (library);
    // Both calls return the same index object, which is how several browsers share one build.
    EXPECT_EQ (one, two);
    // Read before the first run: the first runFilter() builds the index, and the second finds the
    // change count unmoved and reuses it.
    const int before = one->builds;
    runFilter (library, *one, {});
    runFilter (library, *two, {});
    EXPECT_EQ (one->builds, before + 1);

    library.changed();
    runFilter (library, *one, {});
    runFilter (library, *two, {});
    EXPECT_EQ (one->builds, before + 2);

    // the main window changes a tempo in place: the search sees it at once
    library.entries[3].bpm = 140;
    FilterQuery q;
    q.search = "140";
    EXPECT_EQ (titles (runFilter (library, *one, q).rows).joinIntoString (","), "Half");
    EXPECT_EQ (one->builds, before + 2);
}

TEST (Camelot, RelationAndColourTable)
{
    struct R { const char* code; const char* ref; const char* rel; };
    // Numbers wrap round the wheel, so 1B is one step up from 12B. A step combined with a change
    // of letter, as 9B against 8A, is no relation, and neither is a code without a letter or with
    // a number above 12.
    const R relations[] {
        { "9A", "8A", "+1" }, { "7A", "8A", "-1" }, { "1B", "12B", "+1" }, { "12A", "1A", "-1" },
        { "8B", "8A", "REL" }, { "8A", "8A", "SAME" }, { "9B", "8A", "" }, { "3B", "8A", "" },
        { "8A", "", "" }, { "8", "8A", "" }, { "8a", "8A", "REL" }, { "20A", "8A", "" },
    };
    for (auto& r : relations)
        EXPECT_EQ (relation (r.code, r.ref), juce::String (r.rel)) << r.code << " against " << r.ref;

    // Numbers outside 1 to 12, or no number at all, give a transparent colour, so a caller can
    // paint without checking the code first.
    EXPECT_TRUE (camelotColour ("13A").isTransparent());
    EXPECT_TRUE (camelotColour ("A").isTransparent());
    EXPECT_TRUE (camelotColour ("0B").isTransparent());
    const auto major1 = camelotColour ("1B");
    EXPECT_NEAR (major1.getHue(), 0.42f, 0.01f);
    EXPECT_NEAR (major1.getSaturation(), 0.42f, 0.01f);
    EXPECT_NEAR (major1.getBrightness(), 0.98f, 0.01f);
    const auto minor1 = camelotColour ("1a");
    EXPECT_NEAR (minor1.getSaturation(), 0.62f, 0.01f);
    EXPECT_NEAR (minor1.getBrightness(), 0.86f, 0.01f);
    // The hue starts at 0.42 and moves a twelfth per number. For 8 that is 7/12 + 0.42 = 1.003,
    // which wraps to about 0.003.
    EXPECT_NEAR (camelotColour ("8A").getHue(), std::fmod (7.0f / 12 + 0.42f, 1.0f), 0.01f);
    EXPECT_EQ (camelotColour ("8A").getAlpha(), 255);

    // The code itself comes first, then one number down, one up, and the other letter of the same
    // number. Below 1 comes 12, and above 12 comes 1.
    EXPECT_EQ (mixingCodes ("1A").joinIntoString (","), "1A,12A,2A,1B");
    EXPECT_EQ (mixingCodes ("12B").joinIntoString (","), "12B,11B,1B,12A");
    EXPECT_TRUE (mixingCodes ("13A").isEmpty());
}

TEST (TempoDifference, PicksTheNearestFactor)
{
    EXPECT_NEAR (tempoDifference (126, 63), 0.0, 1e-9);
    // The sign is that of the change the track needs: 126 / 140 - 1 is -10 %. For 200 half the
    // tempo is nearer, so 126 / 100 - 1 gives +26 %; for 300 it is 126 / 150 - 1, or -16 %.
    EXPECT_NEAR (tempoDifference (126, 140), -10.0, 1e-9);
    EXPECT_NEAR (tempoDifference (126, 200), 26.0, 1e-9);
    EXPECT_NEAR (tempoDifference (126, 300), -16.0, 1e-9);
    EXPECT_NEAR (tempoDifference (126, 128), -1.5625, 1e-9);
    // 40 BPM: no factor brings it within 50 %, so the table shows no difference
    EXPECT_GT (std::abs (tempoDifference (126, 40)), 50.0);
    // A reference of 0 gives this fixed value, far beyond the 50 % up to which a difference is
    // shown.
    EXPECT_EQ (tempoDifference (0, 120), 1000.0);
}
