#include "browser/LibraryView.h"

namespace corandel::ui
{
namespace
{
using Rect = juce::Rectangle<int>;

// Two buttons side by side in a row, each inset by 2 at the sides.
void halves (Rect row, juce::Component& left, juce::Component& right)
{
    left.setBounds (row.removeFromLeft (row.getWidth() / 2).reduced (2, 0));
    right.setBounds (row.reduced (2, 0));
}

// The list in whole rows from the top: a row cut at the bottom edge would
// read as lying under the buttons below; the rest of the rows scroll.
Rect wholeRows (Rect area, int rowHeight)
{
    return rowHeight > 0 ? area.withHeight (area.getHeight() / rowHeight * rowHeight) : area;
}

void thirds (Rect row, juce::Component& a, juce::Component& b, juce::Component& c)
{
    const int third = row.getWidth() / 3;
    a.setBounds (row.removeFromLeft (third).reduced (2, 0));
    b.setBounds (row.removeFromLeft (third).reduced (2, 0));
    c.setBounds (row.reduced (2, 0));
}
} // namespace

// The folder and crate tools from the bottom up, the side list above them.
void LibraryView::layOutLeftColumn (juce::Rectangle<int> left, int rowHeight)
{
    importButton.setBounds (left.removeFromBottom (rowHeight).reduced (2, 0));
    left.removeFromBottom (4);
    halves (left.removeFromBottom (rowHeight), removeButton, rescanButton);
    left.removeFromBottom (4);
    halves (left.removeFromBottom (rowHeight), folderButton, crateButton);
    left.removeFromBottom (6);
    sideList.setBounds (wholeRows (left, sideList.getRowHeight()));
}

void LibraryView::layOutChips (juce::Rectangle<int> row)
{
    genreBar.setBounds (row.removeFromLeft (row.getWidth() / 2));
    row.removeFromLeft (8);
    moodBar.setBounds (row);
}

void LibraryView::resized()
{
    auto area = getLocalBounds().reduced (8);

    if (dig)
    {
        layOutLeftColumn (area.removeFromLeft (area.getWidth() < 900 ? 180 : juce::jmin (area.getWidth() / 5, 260)), 24);
        area.removeFromLeft (10);

        auto top = area.removeFromTop (30);
        for (int i = 0; i < deckCount; ++i)
            deckButtons[(size_t) i].setBounds (top.removeFromLeft (40).reduced (2, 1));
        matchButton.setBounds (top.removeFromRight (80).reduced (2, 1));
        statusArea = top.removeFromRight (160).reduced (8, 0);
        searchBox.setBounds (top.reduced (8, 1));

        area.removeFromTop (6);
        auto cardRow = area.removeFromTop (area.getHeight() < 440 ? 110 : juce::jmin (area.getHeight() / 4, 170));
        const int rowHeight = cardRow.getHeight();
        auto right = cardRow.removeFromRight (cardRow.getWidth() < 600 ? 200 : juce::jmin (cardRow.getWidth() / 3, 340));
        card.setBounds (cardRow);
        right.removeFromLeft (8);
        listenButton.setBounds (right.removeFromTop (rowHeight / 2 - 3).reduced (0, 2));
        right.removeFromTop (6);
        listenBar.setBounds (right);

        area.removeFromTop (6);
        bpmCounter.setBounds (area.removeFromTop (area.getHeight() < 240 ? 40 : juce::jmin (area.getHeight() / 6, 60)));
        area.removeFromTop (2);
        layOutChips (area.removeFromTop (24));
        area.removeFromTop (6);
        placeTable (area);
        return;
    }

    if (side >= 0)
    {
        auto top = area.removeFromTop (26);
        int mine = 0;
        for (int i = 0; i < deckCount; ++i)
            mine += (i % 2 == side) ? 1 : 0;
        auto block = side == 0 ? top.removeFromLeft (34 * mine) : top.removeFromRight (34 * mine);
        for (int i = 0; i < deckCount; ++i)
            if (i % 2 == side)
                deckButtons[(size_t) i].setBounds (block.removeFromLeft (34).reduced (2, 1));
        searchBox.setBounds (top.reduced (4, 1));

        area.removeFromTop (6);
        sideList.setBounds (wholeRows (area.removeFromTop (area.getHeight() < 480 ? 80 : juce::jmin (area.getHeight() / 6, 200)),
                                       sideList.getRowHeight()));
        area.removeFromTop (4);
        thirds (area.removeFromTop (22), folderButton, crateButton, importButton);
        area.removeFromTop (4);
        thirds (area.removeFromTop (22), removeButton, rescanButton, matchButton);
        statusArea = area.removeFromTop (16).reduced (4, 0);
        bpmCounter.setBounds (area.removeFromTop (40));
        area.removeFromTop (2);
        genreBar.setBounds (area.removeFromTop (22));
        moodBar.setBounds (area.removeFromTop (22));
        area.removeFromTop (6);
        card.setBounds (area.removeFromTop (area.getHeight() < 420 ? 70 : juce::jmin (area.getHeight() / 6, 96)));
        area.removeFromTop (6);
        placeTable (area);
        return;
    }

    layOutLeftColumn (area.removeFromLeft (200), 22);
    area.removeFromLeft (8);

    auto top = area.removeFromTop (26);
    for (int i = 0; i < deckCount; ++i)
        deckButtons[(size_t) i].setBounds (top.removeFromLeft (34).reduced (2, 1));
    statusArea = top.removeFromRight (180).reduced (8, 0);
    matchButton.setBounds (top.removeFromRight (72).reduced (2, 1));
    searchBox.setBounds (top.reduced (8, 1));

    area.removeFromTop (4);
    bpmCounter.setBounds (area.removeFromTop (area.getHeight() < 200 ? 40 : juce::jmin (area.getHeight() / 5, 56)));
    area.removeFromTop (2);
    layOutChips (area.removeFromTop (22));
    area.removeFromTop (4);
    placeTable (area);
}

// The header stretches the columns over the table, but a width set while
// the vertical scroll bar came or went leaves them past its right edge: they
// are fitted again to what shows. Where even their smallest widths do not
// fit (a narrow side browser), the last column is cut rather than a
// horizontal scroll bar taking a row's place. The picked row stays in view.
void LibraryView::placeTable (juce::Rectangle<int> area)
{
    table.setBounds (area);
    if (auto* viewport = table.getViewport())
        viewport->setScrollBarsShown (true, false);
    table.getHeader().resizeAllColumnsToFit (table.getVisibleContentWidth());
    if (const int picked = table.getSelectedRow(); picked >= 0)
        table.scrollToEnsureRowIsOnscreen (picked);
}

} // namespace corandel::ui
