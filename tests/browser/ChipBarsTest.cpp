/*
 * Tests the mood chips, the genre chips and the tempo histogram of a LibraryView by painting them
 * into an image and sending them mouse presses. Painting lays out the chips, so a test has to call
 * paint() before it reads or clicks them, and again after the library or the size changes. The
 * clicks change the picks held by the view, and the tests then check the rows that are left.
 */
#include "BrowserFixture.h"

#include "support/ViewTestSupport.h"

using namespace corandel;
using namespace corandel::ui;

namespace
{
class ChipBarsTest : public test::LibraryFixture
{
protected:
    void SetUp() override
    {
        // The library is filled before the view is built, so the view starts with the ten rows.
        fill (test::standardRows());
        view = std::make_unique<LibraryView> (library, engine);
        view->setBounds (0, 0, 1416, 300);
    }

    void paint (LibraryView::MoodBar& bar)
    {
        // An image needs at least one pixel each way, and a bar may have been laid out with no
        // width or height.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, bar.getWidth()), juce::jmax (1, bar.getHeight()), true);
        juce::Graphics g (image);
        bar.paint (g);
    }

    juce::StringArray chipTexts (const LibraryView::MoodBar& bar) const
    {
        juce::StringArray out;
        for (auto& [text, r] : bar.chips)
            out.add (text);
        return out;
    }

    void click (juce::Component& c, juce::Point<int> at)
    {
        // Calls the handler directly with the press and the current position at the same point, so
        // no window or message loop is needed.
        c.mouseDown (test::mouseOn (c, at.toFloat(), at.toFloat()));
    }

    // Declared before the view, which is given a reference to it, so that it is destroyed after
    // the view.
    Engine engine;
    std::unique_ptr<LibraryView> view;
};
} // namespace

TEST_F (ChipBarsTest, ChipsCountTheLibraryAndPickWithAndOr)
{
    paint (view->moodBar);
    paint (view->genreBar);
    EXPECT_EQ (chipTexts (view->moodBar).joinIntoString (","), "DARK,DEEP,WARM");   // kMoods order, used ones only
    // Disco, House and Techno have two tracks each and Dub has one: Rel counts under its user
    // genre Dub, not under the House of its file.
    EXPECT_EQ (chipTexts (view->genreBar).joinIntoString (","), "Disco,House,Techno,Dub");

    // The indexes follow the texts checked above: 0 is DARK and 2 is WARM. Sun is the one row that
    // has both.
    click (view->moodBar, view->moodBar.chips[0].second.getCentre());
    click (view->moodBar, view->moodBar.chips[2].second.getCentre());
    EXPECT_EQ (view->moodPicks.joinIntoString (","), "DARK,WARM");
    EXPECT_EQ (view->rows.size(), 1u);   // AND
    // A second click on a picked chip takes the pick back.
    click (view->moodBar, view->moodBar.chips[0].second.getCentre());
    click (view->moodBar, view->moodBar.chips[2].second.getCentre());
    EXPECT_TRUE (view->moodPicks.isEmpty());

    // Chips 1 and 2 are House and Techno. Deep Night and Sun plus Warm Up and No Tempo make the
    // four rows.
    click (view->genreBar, view->genreBar.chips[1].second.getCentre());
    click (view->genreBar, view->genreBar.chips[2].second.getCentre());
    EXPECT_EQ (view->rows.size(), 4u);   // House or Techno

    // a picked genre whose tracks are gone stays as a chip with 0
    for (auto& e : library.entries)
        if (e.genre == "Techno")
            e.genre = "Tech";
    // The genres were edited in place, so the change has to be announced before the bar counts
    // again.
    library.changed();
    paint (view->genreBar);
    EXPECT_TRUE (chipTexts (view->genreBar).contains ("Techno"));
    click (view->genreBar, { 2, 2 });   // on the label: nothing
    EXPECT_EQ (view->genrePicks.size(), 2);
}

TEST_F (ChipBarsTest, ChipsThatDoNotFitAreBehindAPlusChip)
{
    // Too narrow for the three mood chips. The sum below shows that a mood is either drawn or
    // hidden, and not lost between the two.
    view->moodBar.setSize (190, 22);
    paint (view->moodBar);
    ASSERT_FALSE (view->moodBar.hidden.isEmpty());
    ASSERT_FALSE (view->moodBar.moreChip.isEmpty());
    EXPECT_LE (view->moodBar.moreChip.getRight(), 190);
    EXPECT_EQ (view->moodBar.chips.size() + (size_t) view->moodBar.hidden.size(), 3u);
    // the hidden ones are still reachable: toggling one of them filters
    view->moodBar.toggle (view->moodBar.hidden[0]);
    EXPECT_TRUE (view->moodPicks.contains (view->moodBar.hidden[0]));

    // Painting at a larger width has to empty the hidden list and the plus chip again, or a click
    // could land on a chip that is no longer drawn.
    view->moodBar.setSize (1000, 22);
    paint (view->moodBar);
    EXPECT_TRUE (view->moodBar.hidden.isEmpty());
    EXPECT_TRUE (view->moodBar.moreChip.isEmpty());
}

TEST_F (ChipBarsTest, EmptyLibraryShowsTheHints)
{
    library.entries.clear();
    // With no tracks and no picks there is nothing to keep a chip, but both bars still have to
    // paint.
    library.changed();
    paint (view->moodBar);
    paint (view->genreBar);
    EXPECT_TRUE (view->moodBar.chips.empty());
    EXPECT_TRUE (view->genreBar.chips.empty());
}

TEST_F (ChipBarsTest, HistogramBarPicks)
{
    auto& bpm = view->bpmCounter;
    // 25 bars of 5 BPM starting at 60, so x 135 is bar 13, from 125 to under 130. Five of the
    // standard rows lie there.
    bpm.setSize (250, 40);   // 10 px a bar
    click (bpm, { 135, 20 });   // bar 13
    EXPECT_EQ (bpm.pick, 13);
    EXPECT_EQ (view->rows.size(), 5u);
    EXPECT_EQ (bpm.counts[13], 5);   // the pick leaves the counts alone
    EXPECT_EQ (bpm.counts[0], 1);
    // The same bar again clears the pick, and the ten rows return.
    click (bpm, { 135, 20 });
    EXPECT_EQ (bpm.pick, -1);
    EXPECT_EQ (view->rows.size(), 10u);
    click (bpm, { 135, 20 });
    // Bar 1 is 65 to under 70, where no row lies.
    click (bpm, { 15, 20 });   // bar 1 is empty: clears the pick
    EXPECT_EQ (bpm.pick, -1);
    // Positions outside are held to the end bars. Bar 0 has Half at 63 and can be picked; bar 24
    // ends below 185, so Fast is not in it.
    click (bpm, { -40, 20 });   // beyond the left edge: bar 0
    EXPECT_EQ (bpm.pick, 0);
    click (bpm, { 4000, 20 });   // beyond the right edge: bar 24, empty
    EXPECT_EQ (bpm.pick, -1);
}
