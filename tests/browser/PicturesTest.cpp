#include "BrowserFixture.h"

#include "look/LookAndFeel.h"
#include "look/Render.h"
#include "support/ViewTestSupport.h"

using namespace corandel;
using namespace corandel::ui;

namespace
{
// A small library with tags, moods, genres and a deck playing, drawn in each
// mode for a person to look at, with a few probes on what must be there.
class PicturesTest : public test::LibraryFixture
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        fill (test::standardRows());
        library.entries[1].played = true;
        library.entries[0].energy = 4;
        library.entries[5].colour = 6;
        library.entries[0].key = "A min";
        library.changed();
        auto track = std::make_shared<Track>();
        track->analysis.camelot = "8A";
        engine.load (1, track, {});
        engine.decks[1].status.loaded = true;
        engine.decks[1].status.audible = true;
        engine.decks[1].status.bpm = 126;
    }
    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        LibraryFixture::TearDown();
    }

    juce::Image shoot (LibraryView& view, int w, int h, const juce::String& name)
    {
        view.setBounds (0, 0, w, h);
        view.refresh();
        view.moodPicks = { "DARK" };
        view.filter();
        view.table.selectRow (0);
        view.refresh();
        auto image = test::renderOffscreen (view, 1.0f);
        test::keepPicture (image, name);
        return image;
    }

    look::LookAndFeel lf;
    Engine engine;
};
} // namespace

TEST_F (PicturesTest, MainSideAndDigBrowsers)
{
    LibraryView main (library, engine), right (library, engine), digView (library, engine);
    right.setDecks (4);
    right.setSide (1);
    digView.setDig (true);

    const auto a = shoot (main, 1416, 300, "browser-main.png");
    const auto b = shoot (right, 420, 760, "browser-side-right.png");
    const auto c = shoot (digView, 1240, 820, "browser-dig.png");

    const auto& p = look::pal();
    for (auto* pair : { &a, &b, &c })
    {
        // the panel shows at the corner's inside, and the picked row's bar is the side colour
        EXPECT_LT (look::test::distance (pair->getPixelAt (3, pair->getHeight() / 2), p.panel), 8);
    }
    auto& tbl = main.table;
    const auto rowTop = tbl.getY() + tbl.getHeaderHeight() + 1;
    EXPECT_LT (look::test::distance (a.getPixelAt (tbl.getX() + 1, rowTop + 5), p.deck1), 10);
    EXPECT_EQ (main.rows.size(), 2u);   // DARK picked: two tracks
    EXPECT_EQ (right.refDeck, 1);
}
