/*
 * Pins the rectangles that layoutMain returns for given inputs, without opening a window. Each
 * test fills a MainLayoutInput, calls the function and compares members of the MainLayout it gets
 * back, mostly through small tables of member pointers. Fixed examples cover two decks, four
 * decks, the controllers panel and the side browsers, while a sweep over many window sizes checks
 * only bounds. The expected numbers are exact, so a changed margin, gap or height in the layout
 * fails several tests together.
 */
#include "window/MainLayout.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

using R = juce::Rectangle<int>;

// The member pointer lets one table serve for whichever MainLayout is passed in. It cannot name an
// element of an array, which is why lanes and decks are compared one by one outside the tables.
struct Expected
{
    const char* name;
    R MainLayout::* field;
    R rect;
};

// Width, height and sideBrowsers keep the defaults of MainLayoutInput. The worked examples rely on
// those being 1440 x 920; a test that needs another size sets it on the returned input.
MainLayoutInput arrangement (int decks, bool controllers, int statusMinimum)
{
    MainLayoutInput in;
    in.deckCount = decks;
    in.controllersShown = controllers;
    in.laneHeight = decks == 4 ? 56 : 64;
    // With 0 the status line may shrink to whatever the bar has left; with 360 it leaves the bar
    // as soon as less than that is free.
    in.statusMinimum = statusMinimum;
    return in;
}

void expectRects (const MainLayout& l, std::initializer_list<Expected> table)
{
    // EXPECT rather than ASSERT, so one run names each rectangle that is off.
    for (const auto& row : table)
        EXPECT_EQ (l.*(row.field), row.rect) << row.name;
}

// The buttons are placed from the right edge: 1440 - 12 - 90 = 1338 for THANK YOU, then a gap of 8
// and a width of 70 give 1260 for AUDIO. The two deck buttons, and DIG with SIDE BROWSERS, stand
// only 2 px apart. The status line is left out because its place depends on statusMinimum.
void expectHeaderButtons (const MainLayout& l)
{
    expectRects (l, { { "wordmark", &MainLayout::wordmark, { 12, 6, 200, 34 } },
                      { "THANK YOU", &MainLayout::thanksButton, { 1338, 9, 90, 28 } },
                      { "AUDIO", &MainLayout::audioButton, { 1260, 9, 70, 28 } },
                      { "CONTROLLERS", &MainLayout::controllersButton, { 1122, 9, 130, 28 } },
                      { "MIDI lamp", &MainLayout::midiLamp, { 1098, 6, 16, 34 } },
                      { "REC", &MainLayout::recButton, { 928, 9, 100, 28 } },
                      { "MASTER", &MainLayout::master, { 792, 9, 128, 28 } },
                      { "4 DECKS", &MainLayout::fourDecksButton, { 712, 9, 72, 28 } },
                      { "2 DECKS", &MainLayout::twoDecksButton, { 638, 9, 72, 28 } },
                      { "SIDE BROWSERS", &MainLayout::sideBrowsersButton, { 512, 9, 118, 28 } },
                      { "DIG", &MainLayout::digButton, { 454, 9, 56, 28 } },
                      { "SKIN", &MainLayout::skinButton, { 322, 9, 124, 28 } } });
}

// The three worked arrangements at 1440 x 920, first with the header as the
// layout rules give it (status line squeezed into the bar).
TEST (MainLayout, WorkedExamplesWithTheStatusLineInTheBar)
{
    const auto two = layoutMain (arrangement (2, false, 0));
    EXPECT_EQ (two.headerHeight, 46);
    expectHeaderButtons (two);
    // The status line fills what the buttons leave: from 228, 16 px after the wordmark, to 310, 12
    // px before SKIN, which makes 82.
    expectRects (two, { { "status", &MainLayout::status, { 228, 6, 82, 34 } },
                        { "splitter", &MainLayout::laneSplitter, { 12, 177, 1416, 10 } },
                        { "mixer", &MainLayout::mixer, { 543, 187, 354, 520 } },
                        { "browser", &MainLayout::browser, { 12, 715, 1416, 193 } } });
    // Lanes stack with 3 px between them: 46 + 64 + 3 = 113, and 113 + 64 = 177 is where the 10 px
    // splitter starts.
    EXPECT_EQ (two.lanes[0], R (12, 46, 1416, 64));
    EXPECT_EQ (two.lanes[1], R (12, 113, 1416, 64));
    // The mixer takes a quarter of the 1416 px body, 354; the decks halve the rest after two gaps
    // of 8: (1416 - 354 - 16) / 2 = 523.
    EXPECT_EQ (two.decks[0], R (12, 187, 523, 520));
    EXPECT_EQ (two.decks[1], R (905, 187, 523, 520));
    EXPECT_FALSE (two.deckPlaced[2] || two.deckPlaced[3]);
    EXPECT_FALSE (two.compact);

    const auto four = layoutMain (arrangement (4, false, 0));
    expectHeaderButtons (four);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (four.lanes[(size_t) i], R (12, 46 + 59 * i, 1416, 56)) << i;
    // Here the mixer is a third of the body, 472. The lanes end at 46 + 3 * 59 + 56 = 279, and the
    // mixer runs from 289 to 770, 8 px above the browser.
    expectRects (four, { { "splitter", &MainLayout::laneSplitter, { 12, 279, 1416, 10 } },
                         { "mixer", &MainLayout::mixer, { 484, 289, 472, 481 } },
                         { "browser", &MainLayout::browser, { 12, 778, 1416, 130 } } });
    // Even decks are on the left, odd ones on the right. The two rows share 481 - 6 = 475 px, and
    // the odd pixel goes to the lower row: 237 and 238.
    EXPECT_EQ (four.decks[0], R (12, 289, 464, 237));
    EXPECT_EQ (four.decks[2], R (12, 532, 464, 238));
    EXPECT_EQ (four.decks[1], R (964, 289, 464, 237));
    EXPECT_EQ (four.decks[3], R (964, 532, 464, 238));
    EXPECT_TRUE (four.compact);

    // The panel takes 440 px at the right edge down to the bottom of the window, so the body is
    // 1440 - 440 - 24 = 976 wide and each deck (976 - 300 - 16) / 2 = 330.
    const auto panel = layoutMain (arrangement (2, true, 0));
    expectRects (panel, { { "controllers", &MainLayout::controllers, { 1000, 46, 440, 874 } },
                          { "mixer", &MainLayout::mixer, { 350, 187, 300, 520 } },
                          { "browser", &MainLayout::browser, { 12, 715, 976, 193 } },
                          { "splitter", &MainLayout::laneSplitter, { 12, 177, 976, 10 } } });
    EXPECT_EQ (panel.lanes[0], R (12, 46, 976, 64));
    EXPECT_EQ (panel.decks[0], R (12, 187, 330, 520));
    EXPECT_EQ (panel.decks[1], R (658, 187, 330, 520));
    EXPECT_TRUE (panel.compact);
}

// The same arrangements as the window really lays them out: the status line
// needs 360 px, so at 1440 it takes a row of its own and the body starts 22 px
// lower; every header item keeps its place.
TEST (MainLayout, WorkedExamplesWithTheStatusRow)
{
    const auto two = layoutMain (arrangement (2, false, 360));
    EXPECT_EQ (two.headerHeight, 68);
    expectHeaderButtons (two);
    // With two decks the browser pays for the 22 px row, 193 down to 171, and the decks keep their
    // 520.
    expectRects (two, { { "status", &MainLayout::status, { 12, 40, 1416, 22 } },
                        { "splitter", &MainLayout::laneSplitter, { 12, 199, 1416, 10 } },
                        { "mixer", &MainLayout::mixer, { 543, 209, 354, 520 } },
                        { "browser", &MainLayout::browser, { 12, 737, 1416, 171 } } });
    EXPECT_EQ (two.lanes[0], R (12, 68, 1416, 64));
    EXPECT_EQ (two.lanes[1], R (12, 135, 1416, 64));
    EXPECT_EQ (two.decks[0], R (12, 209, 523, 520));
    EXPECT_EQ (two.decks[1], R (905, 209, 523, 520));

    const auto four = layoutMain (arrangement (4, false, 360));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (four.lanes[(size_t) i], R (12, 68 + 59 * i, 1416, 56)) << i;
    // With four decks the browser stays at 130, so the mixer and decks give up the 22 px instead:
    // 481 becomes 459, split into 226 and 227.
    expectRects (four, { { "splitter", &MainLayout::laneSplitter, { 12, 301, 1416, 10 } },
                         { "mixer", &MainLayout::mixer, { 484, 311, 472, 459 } },
                         { "browser", &MainLayout::browser, { 12, 778, 1416, 130 } } });
    EXPECT_EQ (four.decks[0], R (12, 311, 464, 226));
    EXPECT_EQ (four.decks[2], R (12, 543, 464, 227));
    EXPECT_EQ (four.decks[1], R (964, 311, 464, 226));
    EXPECT_EQ (four.decks[3], R (964, 543, 464, 227));

    const auto panel = layoutMain (arrangement (2, true, 360));
    EXPECT_EQ (panel.controllers, R (1000, 68, 440, 852));
    EXPECT_EQ (panel.mixer, R (350, 209, 300, 520));
    // The status row spans the full 1416 px even with the panel open, since the panel starts below
    // the header.
    EXPECT_EQ (panel.status, R (12, 40, 1416, 22));
}

// Side browsers: with 2 decks at 1440 the sides are 283 px (W / 5).
TEST (MainLayout, SideBrowsers)
{
    auto in = arrangement (2, false, 360);
    in.sideBrowsers = true;
    const auto l = layoutMain (in);
    // Both side browsers run from the header to the bottom margin, 920 - 68 - 12 = 840. Between
    // them 1416 - 2 * 283 - 2 * 8 = 834 px remain for the lanes.
    EXPECT_EQ (l.browser, R (12, 68, 283, 840));
    EXPECT_EQ (l.rightBrowser, R (1145, 68, 283, 840));
    EXPECT_EQ (l.lanes[0], R (303, 68, 834, 64));
    EXPECT_EQ (l.mixer.getWidth(), 300);
    // No browser lies below the decks in this mode, so they reach down to the bottom margin: 699
    // px.
    EXPECT_EQ (l.decks[0].getHeight(), 920 - 68 - 64 - 3 - 64 - 10 - 12);
}

// Every rectangle keeps a size of 0 or more however small the window, and
// the status line has 360 px at every width from the smallest window up.
TEST (MainLayout, NarrowWindowsNeverGoNegativeAndTheStatusLineStaysReadable)
{
    // Steps of 7 give widths that are not round numbers, so divisions with a remainder get tested
    // too.
    for (int w = 0; w <= 2400; w += 7)
        for (int h : { 0, 30, 46, 60, 300, 780, 920 })
            for (int decks : { 2, 4 })
                for (int flags = 0; flags < 4; ++flags)
                {
                    // Bit 0 of flags shows the controllers, bit 1 the side browsers, so 0 to 3
                    // covers the four combinations.
                    auto in = arrangement (decks, (flags & 1) != 0, 360);
                    in.width = w;
                    in.height = h;
                    in.sideBrowsers = (flags & 2) != 0;
                    const auto l = layoutMain (in);
                    // Items that an arrangement does not place are checked as well. A rectangle
                    // added to MainLayout has to be added here by hand to be covered.
                    std::vector<R> all { l.wordmark, l.status, l.midiLamp, l.master, l.thanksButton,
                                         l.audioButton, l.controllersButton, l.recButton, l.fourDecksButton,
                                         l.twoDecksButton, l.sideBrowsersButton, l.digButton, l.skinButton,
                                         l.controllers, l.browser, l.rightBrowser, l.mixer, l.laneSplitter };
                    all.insert (all.end(), l.lanes.begin(), l.lanes.end());
                    all.insert (all.end(), l.decks.begin(), l.decks.end());
                    for (const auto& r : all)
                        ASSERT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0)
                            << w << " x " << h << " decks " << decks << " flags " << flags << ": " << r.toString();
                    if (w >= 1180 && h >= 780)
                        ASSERT_GE (l.status.getWidth(), 360) << w;
                }
}

// From the right the items keep their widths; the status line is the first
// to shrink, then SKIN, DIG and the rest from the left.
TEST (MainLayout, ANarrowHeaderEmptiesFromTheLeft)
{
    auto in = arrangement (2, false, 0);
    // 1440 - 82 = 1358 takes away exactly the width the status line had in the worked example, so
    // SKIN is still whole.
    in.width = 1358;
    auto l = layoutMain (in);
    EXPECT_EQ (l.status.getWidth(), 0);
    EXPECT_EQ (l.skinButton.getWidth(), 124);
    in.width = 1300;
    l = layoutMain (in);
    // SKIN's right edge is now at 446 - 140 = 306 and its left edge stops at 228, where the status
    // line would begin, leaving 78.
    EXPECT_EQ (l.skinButton.getWidth(), 124 - 46);
    EXPECT_EQ (l.digButton.getWidth(), 56);
    EXPECT_EQ (l.thanksButton, R (1300 - 12 - 90, 9, 90, 28));
    in.width = 600;
    l = layoutMain (in);
    EXPECT_EQ (l.skinButton.getWidth(), 0);
    EXPECT_EQ (l.digButton.getWidth(), 0);
    EXPECT_EQ (l.thanksButton.getWidth(), 90);

    // With its minimum, the status line moves to its own row below 1718 px
    // and stays in the bar from there on.
    in.statusMinimum = 360;
    // The bar leaves 82 px at 1440 and one more for each pixel of window width, so 1718 gives 82 +
    // 278 = 360 and 1717 is one short.
    in.width = 1717;
    EXPECT_EQ (layoutMain (in).status, R (12, 40, 1693, 22));
    in.width = 1718;
    EXPECT_EQ (layoutMain (in).status, R (228, 6, 360, 34));
    EXPECT_EQ (layoutMain (in).headerHeight, 46);
}

} // namespace
} // namespace corandel
