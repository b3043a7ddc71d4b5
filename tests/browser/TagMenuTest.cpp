/*
 * Plays the part of a user at the tag menu: a menu is built for a file, an item id is handed back
 * as if clicked, and the library, the undo steps and the messages shown are then compared with
 * what that choice should change. Ids are a base plus a value or list index: colours from 100,
 * energy from 200, moods from 300, crates from 500, genres from 700. The lists saved with the last
 * menu give an index its meaning, so a menu has to be built before an id is chosen. Later tests
 * hand typed text straight to the view, then go through real dialogs.
 */
#include "BrowserEdits.h"

#include "browser/TagMenu.h"

using namespace corandel;
using namespace corandel::test;

namespace
{
// Keeps the last menu built, because its items carry only numbers: the lists saved with it turn id
// 501 into the crate that stood at index 1 when the menu was made.
class TagMenuTest : public EditFixture
{
protected:
    // Replaces the saved menu and returns its items as a flat list, each with its submenu path,
    // such as MOODS/DARK. Call it again after the library changes, unless an outdated menu is the
    // point of the test.
    std::vector<Item> menuFor (const juce::String& title)
    {
        built = view->buildTagMenu (fileOf (title));
        return itemsOf (built.menu);
    }

    // Passes the lists of the last menu rather than fresh ones, as a menu that stayed open on
    // screen would.
    void choose (const juce::String& title, int id)
    {
        view->tagChosen (fileOf (title), id, built.moods, built.genres, built.crates);
    }

    ui::LibraryView::TagMenu built;
};

const juce::String circle = juce::String::charToString ((juce::juce_wchar) 0x25CF);
const juce::String dot = juce::String::charToString ((juce::juce_wchar) 0x00B7);
} // namespace

TEST_F (TagMenuTest, ItemsTicksAndTexts)
{
    const auto sun = fileOf ("Sun");
    library.setTags (sun, Tags { 3, 2, { "DARK" }, "", "" });
    const auto items = menuFor ("Sun");

    EXPECT_EQ (items.front().path, "Sun") << "the header names the file";
    // Colour 3 ticks 103 and energy 2 ticks 202; 100 is the item for colour 0, so it has to be
    // clear.
    EXPECT_TRUE (itemWithId (items, 103)->ticked);
    EXPECT_EQ (itemWithId (items, 103)->path, "COLOUR/YELLOW");
    EXPECT_EQ (itemWithId (items, 103)->colour, juce::Colour (0xFFE4D36A));
    EXPECT_FALSE (itemWithId (items, 100)->ticked);
    // Energy is drawn on a scale of five: 2 gives two filled circles and three dots.
    EXPECT_EQ (itemWithId (items, 202)->path, "ENERGY/2   " + circle + circle + dot + dot + dot);
    EXPECT_TRUE (itemWithId (items, 202)->ticked);
    EXPECT_EQ (itemWithId (items, 300)->path, "MOODS/DARK");
    EXPECT_TRUE (itemWithId (items, 300)->ticked);
    EXPECT_FALSE (itemWithId (items, 301)->ticked);
    EXPECT_EQ (itemWithId (items, 299)->path, "MOODS/NEW MOOD...");
    EXPECT_EQ (itemWithId (items, 400)->path, "NOTE...");
    EXPECT_EQ (itemWithId (items, 460)->path, "SHOW IN FILE MANAGER");
    EXPECT_EQ (itemWithId (items, 450), nullptr) << "only while a crate is shown";
    EXPECT_EQ (itemWithId (items, 499)->path, "CRATE/NEW CRATE...");

    // the file's own genre shows and is ticked, with no way back to it offered
    const auto house = std::find_if (items.begin(), items.end(), [] (const Item& i) { return i.path.startsWith ("GENRE: HOUSE/HOUSE"); });
    // An assert, since the iterator is dereferenced on the next line.
    ASSERT_NE (house, items.end());
    EXPECT_TRUE (house->ticked);
    EXPECT_EQ (itemWithId (items, 699), nullptr);

    library.crates = { { "WARM UP", { sun.getFullPathName() } }, { "LATE", {} } };
    // The second number is the index of the crate shown, here LATE. Sun is only in WARM UP, so
    // item 450 depends on a crate being shown, not on the file being in it.
    view->scope = { 3, 1 };
    library.setTags (sun, Tags { 0, 0, {}, "the bell", "" });
    const auto again = menuFor ("Sun");
    EXPECT_EQ (itemWithId (again, 450)->path, "OUT OF THIS CRATE");
    EXPECT_EQ (itemWithId (again, 400)->path, "NOTE: the bell");
    EXPECT_TRUE (itemWithId (again, 500)->ticked);
    EXPECT_FALSE (itemWithId (again, 501)->ticked);
}

TEST_F (TagMenuTest, ChoicesChangeTheTagsAsUndoableSteps)
{
    struct Case
    {
        int id;
        std::function<void (Tags&)> expect;
    };
    const auto late = fileOf ("Late");
    library.setTags (late, Tags { 4, 1, { "WARM", "DARK", "WARM" }, "", "Disco Edit" });
    // The cases run in order on one track, each starting from the tags the one before left. The
    // moods go from WARM, DARK, WARM to DARK with 302, to none with the first 300 and back to DARK
    // with the second, so reordering the rows changes what they test.
    const std::vector<Case> cases {
        { 100, [] (Tags& t) { t.colour = 0; } },
        { 104, [] (Tags& t) { t.colour = 4; } },   // the colour it has: a step all the same
        { 205, [] (Tags& t) { t.energy = 5; } },
        { 200, [] (Tags& t) { t.energy = 0; } },
        { 302, [] (Tags& t) { t.moods = { "DARK" }; } },   // WARM twice: both go
        { 300, [] (Tags& t) { t.moods.removeString ("DARK"); } },
        { 300, [] (Tags& t) { t.moods.add ("DARK"); } },
        { 699, [] (Tags& t) { t.genre = {}; } },
    };
    for (const auto& c : cases)
    {
        menuFor ("Late");
        const auto before = library.tagsFor (late);
        auto expected = before;
        c.expect (expected);
        // Emptied for each case, so that steps[0] below is the step this choice made.
        steps.clear();
        choose ("Late", c.id);
        const auto after = library.tagsFor (late);
        EXPECT_EQ (after.colour, expected.colour) << c.id;
        EXPECT_EQ (after.energy, expected.energy) << c.id;
        EXPECT_EQ (after.moods, expected.moods) << c.id;
        EXPECT_EQ (after.genre, expected.genre) << c.id;
        // Stops the test here if no step was made, because steps[0] is read next. The change is
        // already in the library by now; the step only has to take it back and make it again.
        ASSERT_EQ (steps.size(), 1u) << c.id;
        EXPECT_EQ (steps[0].name, "Late");
        steps[0].undo();
        EXPECT_EQ (library.tagsFor (late).moods, before.moods) << c.id;
        EXPECT_EQ (library.tagsFor (late).colour, before.colour) << c.id;
        EXPECT_EQ (library.tagsFor (late).genre, before.genre) << c.id;
        // Redo also leaves the track as the next case expects to find it.
        steps[0].redo();
        EXPECT_EQ (library.tagsFor (late).energy, expected.energy) << c.id;
        EXPECT_EQ (library.entries[5].moods, expected.moods) << "the row follows";
    }

    // a genre picked from the list keeps its letter case
    menuFor ("Late");
    const int techno = built.genres.indexOf ("Techno");
    // Without this assert a missing Techno would give index -1, and 700 - 1 is 699, which is a
    // real item of its own.
    ASSERT_GE (techno, 0);
    choose ("Late", 700 + techno);
    EXPECT_EQ (library.tagsFor (late).genre, "Techno");
    const auto items = menuFor ("Late");
    // The menu shows genres in capitals, while the tag itself keeps the case it was picked in.
    EXPECT_EQ (itemWithId (items, 699)->path, "GENRE: TECHNO/THE FILE'S OWN: DISCO");

    // ids that name nothing (any more) do nothing
    steps.clear();
    // Zero is what a JUCE popup menu returns when it is dismissed. 206 lies one above the highest
    // energy, and the two sums lie one past the end of the mood and genre lists.
    for (int id : { 0, 109, 206, 300 + built.moods.size(), 700 + built.genres.size(), 500, 777 })
        choose ("Late", id);
    EXPECT_TRUE (steps.empty());
}

TEST_F (TagMenuTest, GenreListAndTheFilesOwn)
{
    library.entries.resize (10);
    // Genre g gets g / 10 + 1 rows: G0 to G9 one each, G40 to G44 five each. That makes 45 genres,
    // more than the 40 the menu lists, and G40 comes first among the five that tie.
    for (int g = 0; g < 45; ++g)
        for (int n = 0; n <= g / 10; ++n)
        {
            Entry e;
            e.file = support.music.getChildFile ("g" + juce::String (g) + "-" + juce::String (n) + ".wav");
            e.genre = "G" + juce::String (g);
            library.entries.push_back (e);
        }
    auto items = menuFor ("Half");   // Half has no genre of its own
    // Counts from 700 up, because 698 and 699 belong to the genre menu but are not entries of the
    // list.
    const auto genreItems = std::count_if (items.begin(), items.end(), [] (const Item& i) { return i.id >= 700; });
    EXPECT_EQ (genreItems, 40);
    EXPECT_EQ (itemWithId (items, 700)->path, "GENRE/G40") << "most frequent first";

    library.setTags (fileOf ("Half"), Tags { 0, 0, {}, "", "deep House" });
    items = menuFor ("Half");
    EXPECT_EQ (itemWithId (items, 699)->path, "GENRE: DEEP HOUSE/THE FILE'S OWN: NONE");
}

TEST_F (TagMenuTest, CrateChoicesAndOutOfThisCrate)
{
    const auto sun = fileOf ("Sun");
    library.crates = { { "WARM UP", {} }, { "LATE", { "/x.wav" } } };
    menuFor ("Sun");
    choose ("Sun", 501);
    EXPECT_EQ (library.crates[1].files, (juce::StringArray { "/x.wav", sun.getFullPathName() }));
    menuFor ("Sun");
    // The same id works as a switch: the first choice appended Sun to LATE, this one takes it out.
    // Both are undo steps.
    choose ("Sun", 501);
    EXPECT_EQ (library.crates[1].files, juce::StringArray { "/x.wav" });
    EXPECT_EQ (said.joinIntoString ("|"), "Sun is in LATE|Sun out of LATE.  Ctrl+Z puts it back");
    ASSERT_EQ (steps.size(), 2u);
    EXPECT_EQ (steps[1].name, "crate");
    steps[1].undo();
    EXPECT_EQ (library.crates[1].files.size(), 2);
    steps[1].redo();
    EXPECT_EQ (library.crates[1].files.size(), 1);

    // OUT OF THIS CRATE takes it from the crate shown; undo puts it at the end
    library.crates[0].files = { sun.getFullPathName(), "/a.wav", "/b.wav" };
    view->scope = { 3, 0 };
    steps.clear();
    menuFor ("Sun");
    choose ("Sun", 450);
    EXPECT_EQ (library.crates[0].files, (juce::StringArray { "/a.wav", "/b.wav" }));
    steps[0].undo();
    EXPECT_EQ (library.crates[0].files, (juce::StringArray { "/a.wav", "/b.wav", sun.getFullPathName() }));

    // the crate gone, or the browser gone: undo does nothing
    library.removeCrate (0);
    // LATE has moved up to index 0 and holds only /x.wav. A step that remembered the index instead
    // of the crate would append Sun to it on undo, and the comparison would show that.
    const auto left = library.crates[0].files;
    steps[0].redo();
    steps[0].undo();
    EXPECT_EQ (library.crates[0].files, left);

    view->crateStep (5, sun, true);
    view->crateStep (-1, sun, true);
    EXPECT_EQ (steps.size(), 1u) << "no crate, no step";
}

// The menu stays open while another browser removes a crate above the one
// chosen: the track goes into the crate the menu named.
TEST_F (TagMenuTest, ACrateChoiceFollowsItsCrateWhenOneAboveWent)
{
    const auto sun = fileOf ("Sun");
    library.crates = { { "WARM UP", {} }, { "LATE", {} }, { "CLOSING", {} } };
    menuFor ("Sun");
    // Removed after the menu was built: 501 still means LATE, which now sits at index 0. Going by
    // the index alone would put Sun into CLOSING.
    library.removeCrate (0);
    choose ("Sun", 501);
    EXPECT_EQ (library.crates[0].files, juce::StringArray { sun.getFullPathName() });
    EXPECT_TRUE (library.crates[1].files.isEmpty());

    menuFor ("Sun");
    library.removeCrate (1);
    // Sun is already in LATE, so a choice that fell back on it would switch Sun out again.
    choose ("Sun", 501);   // CLOSING went: nothing happens to LATE
    EXPECT_EQ (library.crates[0].files, juce::StringArray { sun.getFullPathName() });
}

TEST_F (TagMenuTest, UndoAfterTheBrowserIsGoneDoesNothing)
{
    const auto sun = fileOf ("Sun");
    library.crates = { { "WARM UP", {} } };
    view->tagStep (sun, Tags { 5 });
    view->crateStep (0, sun, true);
    // The steps outlive the view that made them, as they would in an undo history, so running them
    // must not reach into it.
    view.reset();
    for (auto& s : steps)
    {
        s.undo();
        s.redo();
    }
    EXPECT_EQ (library.tagsFor (sun).colour, 5);
    EXPECT_EQ (library.crates[0].files.size(), 1);
}

TEST_F (TagMenuTest, WhatTheDialogsDoWithTheirText)
{
    const auto sun = fileOf ("Sun");
    view->moodTyped (sun, "dark");
    EXPECT_TRUE (library.customMoods.isEmpty()) << "DARK is built in";
    view->moodTyped (sun, "  slow burn ");
    view->moodTyped (sun, "   ");
    view->moodTyped (sun, "gritty");
    view->moodTyped (sun, "GRITTY");
    // Typed moods are trimmed and put in capitals, blank text adds none, and typing GRITTY twice
    // leaves one.
    EXPECT_EQ (library.tagsFor (sun).moods, (juce::StringArray { "DARK", "SLOW BURN", "GRITTY" }));
    EXPECT_EQ (library.customMoods, juce::StringArray { "GRITTY" });

    view->genreTyped (sun, " deep House ");
    view->genreTyped (sun, "  ");
    EXPECT_EQ (library.tagsFor (sun).genre, "deep House");

    view->noteTyped (sun, " the bell ");
    EXPECT_EQ (library.tagsFor (sun).note, "the bell");
    // An empty note clears the note, whereas the blank genre above left the genre as it was.
    view->noteTyped (sun, "");
    EXPECT_EQ (library.tagsFor (sun).note, "");
    EXPECT_EQ (steps.size(), 7u);

    library.crates = { { "A", {} }, { "B", {} } };
    steps.clear();
    said.clear();
    view->crateTyped ({}, "   ");
    view->crateTyped (sun, " friday ");
    ASSERT_EQ (library.crates.size(), 4u);
    // A blank name becomes CRATE plus the new count: two crates exist, so this is the third. With
    // no file given it stays empty.
    EXPECT_EQ (library.crates[2].name, "CRATE 3");
    EXPECT_TRUE (library.crates[2].files.isEmpty());
    EXPECT_EQ (library.crates[3].name, "FRIDAY");
    EXPECT_EQ (library.crates[3].files, juce::StringArray { sun.getFullPathName() });
    EXPECT_EQ (said[1], "a new crate: FRIDAY. Drag tracks onto it.");
    EXPECT_TRUE (steps.empty()) << "making a crate is no undo step";
}

TEST_F (TagMenuTest, TheDialogsOnScreen)
{
    if (! haveDisplay())
        GTEST_SKIP() << "dialogs need a display";
    quietXErrors();
    const auto sun = fileOf ("Sun");
    library.crates = { { "A", {} }, { "B", {} } };
    menuFor ("Sun");

    choose ("Sun", 499);
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getName(), "NEW CRATE");
    // The last argument is the button: 1 accepts, 0 cancels.
    answer ("name", "friday", 1);
    EXPECT_EQ (library.crates.back().name, "FRIDAY");
    EXPECT_TRUE (library.crates.back().files.contains (sun.getFullPathName()));

    choose ("Sun", 299);
    EXPECT_EQ (dialog()->getName(), "NEW MOOD");
    answer ("mood", "dark", 1);
    EXPECT_TRUE (library.tagsFor (sun).moods.contains ("DARK"));

    view->noteTyped (sun, "kept");
    choose ("Sun", 400);
    EXPECT_EQ (dialog()->getName(), "NOTE");
    EXPECT_EQ (dialog()->getTextEditorContents ("note"), "kept");
    answer ("note", "changed", 0);
    EXPECT_EQ (library.tagsFor (sun).note, "kept") << "CANCEL keeps the note";

    choose ("Sun", 698);
    EXPECT_EQ (dialog()->getName(), "GENRE");
    // The answer below then arrives with no view left, and must neither crash nor set the genre.
    view.reset();   // the browser goes while the dialog is open
    answer ("genre", "Dub", 1);
    EXPECT_NE (library.tagsFor (sun).genre, "Dub");
}
