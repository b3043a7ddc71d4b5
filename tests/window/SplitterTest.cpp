/*
 * Drives the lane splitter of a real MainComponent by calling its mouse handlers directly. A press
 * on the grip records the starting lane height, drags resize the lanes within limits, and the
 * release stores the result in the settings; a double click switches between two heights. Two-deck
 * and four-deck heights are kept apart, in laneHeights[0] with laneH2 and laneHeights[1] with
 * laneH4.
 */
#include "WindowTestSupport.h"

namespace corandel
{
namespace
{

using test::MainWindowTest;

TEST_F (MainWindowTest, DraggingTheSplitterMovesEachLaneByItsShare)
{
    auto& m = open();
    m.setDecks (4);
    const auto grip = m.laneSplitter.getCentre();
    m.mouseDown (mouse (grip, grip));
    // Holds the lane height at the press; 0 means that no drag is running.
    EXPECT_EQ (m.laneDragStart, 56);
    m.mouseDrag (mouse (grip.translated (0, 100), grip));
    // The 100 px are shared by four lanes, 25 each: 56 + 25 = 81.
    EXPECT_EQ (m.laneHeights[1], 81);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (m.waves[(size_t) i]->getHeight(), 81) << i;
    EXPECT_EQ (m.laneSplitter.getY(), 68 + 4 * 81 + 9);   // still under the mouse, 100 px lower
    EXPECT_FALSE (settings->containsKey ("laneH4")) << "written only on release";

    // clamps, both ways; the release may land outside the window
    m.mouseDrag (mouse (grip.translated (0, 1000), grip));
    EXPECT_EQ (m.laneHeights[1], 150);
    m.mouseDrag (mouse (grip.translated (0, -1000), grip));
    EXPECT_EQ (m.laneHeights[1], 28);
    // The release point does not resize anything: 28 is stored although the mouse is far below the
    // grip.
    m.mouseUp (mouse ({ 700, 2000 }, grip));
    EXPECT_EQ (m.laneDragStart, 0);
    EXPECT_EQ (settings->getIntValue ("laneH4"), 28);
    EXPECT_EQ (settings->getIntValue ("laneH2"), 64);

    m.setDecks (2);
    // The splitter has moved with the deck count, so the grip is read again.
    const auto grip2 = m.laneSplitter.getCentre();
    m.mouseDown (mouse (grip2, grip2));
    m.mouseDrag (mouse (grip2.translated (0, 1000), grip2));
    // 64 + 1000 / 2 = 564, cut to the two-deck limit of 220.
    EXPECT_EQ (m.laneHeights[0], 220);
    m.mouseUp (mouse (grip2, grip2));
    EXPECT_EQ (settings->getIntValue ("laneH2"), 220);
}

TEST_F (MainWindowTest, APressOutsideTheSplitterDragsNothing)
{
    auto& m = open();
    const auto header = m.statusArea.getCentre();
    m.mouseDown (mouse (header, header));
    EXPECT_EQ (m.laneDragStart, 0);
    m.mouseDrag (mouse (header.translated (0, 300), header));
    m.mouseUp (mouse (header.translated (0, 300), header));
    EXPECT_EQ (m.laneHeights[0], 64);
    EXPECT_FALSE (settings->containsKey ("laneH2"));
}

TEST_F (MainWindowTest, DoubleClickTogglesTheLaneHeight)
{
    auto& m = open();
    for (int expected : { 160, 64 })
    {
        // Each toggle moves the splitter, here by 2 * 96 = 192 px, so an old grip would miss it.
        const auto grip = m.laneSplitter.getCentre();
        m.mouseDoubleClick (mouse (grip, grip, 2));
        EXPECT_EQ (m.laneHeights[0], expected);
        EXPECT_EQ (settings->getIntValue ("laneH2"), expected);
    }
    m.setDecks (4);
    for (int expected : { 110, 56 })
    {
        const auto grip = m.laneSplitter.getCentre();
        m.mouseDoubleClick (mouse (grip, grip, 2));
        EXPECT_EQ (m.laneHeights[1], expected);
        EXPECT_EQ (settings->getIntValue ("laneH4"), expected);
    }
    // A double click off the splitter leaves the height alone.
    m.mouseDoubleClick (mouse ({ 5, 5 }, { 5, 5 }, 2));
    EXPECT_EQ (m.laneHeights[1], 56);
}

TEST_F (MainWindowTest, CursorShowsTheSplitter)
{
    auto& m = open();
    const auto grip = m.laneSplitter.getCentre();
    m.mouseMove (mouse (grip, grip));
    EXPECT_EQ (m.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    m.mouseMove (mouse ({ 5, 5 }, { 5, 5 }));
    EXPECT_EQ (m.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

} // namespace
} // namespace corandel
