#include "browser/LibraryView.h"

#include "browser/Camelot.h"
#include "browser/TrackFilter.h"
#include "ui/Cover.h"

namespace corandel::ui
{

const Entry* LibraryView::pickedEntry() const
{
    const int row = table.getSelectedRow();
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;
    return &library.entries[(size_t) rows[(size_t) row]];
}

void LibraryView::selectedRowsChanged (int)
{
    const auto* e = pickedEntry();
    pickedFile = e != nullptr ? e->file : juce::File();
}

void LibraryView::filter()
{
    FilterQuery q;
    q.search = searchBox.getText();
    q.scopeKind = scope.kind;
    q.scopeIndex = scope.index;
    q.moodPicks = moodPicks;
    q.genrePicks = genrePicks;
    q.match = matchButton.getToggleState();
    q.refDeck = refDeck;
    q.refBpm = refBpm;
    q.refCamelot = refCamelot;
    q.barPick = bpmCounter.pick;
    q.sortColumn = sortColumn;
    q.sortForwards = sortForwards;

    const auto remembered = pickedFile;

    auto result = runFilter (library, *index, q);
    rows = std::move (result.rows);
    std::copy (result.counts.begin(), result.counts.end(), bpmCounter.counts);
    ++filters;

    table.updateContent();
    if (remembered != juce::File())
    {
        // juce::File equality: exact on Linux, where case makes another file
        for (int r = 0; r < (int) rows.size(); ++r)
            if (library.entries[(size_t) rows[(size_t) r]].file == remembered)
            {
                table.selectRow (r, true, true);
                break;
            }
    }

    table.repaint();
    bpmCounter.repaint();
    moodBar.repaint();
    genreBar.repaint();
    card.repaint();
}

void LibraryView::refresh()
{
    ++refreshes;
    if (listGate.due())
        runListRefresh();

    juce::StringArray keys;
    for (int d = 0; d < 4; ++d)
    {
        const auto& status = engine.decks[(size_t) d].status;
        auto track = engine.trackOf (d);
        if (track != nullptr && status.audible)
            keys.addArray (mixingCodes (track->analysis.camelot));
    }

    int found = -1;
    double foundBpm = 0;
    juce::String foundCode;
    auto qualifies = [&] (int j, bool needAudible, int wantSide)
    {
        const auto& status = engine.decks[(size_t) j].status;
        if (needAudible && ! status.audible)
            return false;
        if (wantSide >= 0 && j % 2 != wantSide)
            return false;
        auto track = engine.trackOf (j);
        if (track == nullptr || ! status.loaded)
            return false;
        found = j;
        foundBpm = status.bpm;
        foundCode = track->analysis.camelot;
        return true;
    };
    auto pass = [&] (bool needAudible, int wantSide)
    {
        for (int j = 0; j < deckCount; ++j)
            if (qualifies (j, needAudible, wantSide))
                return true;
        return false;
    };
    const int otherSide = side >= 0 ? 1 - side : -1;
    if (! pass (true, otherSide) && ! pass (true, -1) && ! (side >= 0 && pass (false, otherSide)))
    {
        found = -1;
        foundBpm = 0;
        foundCode = {};
    }

    const bool same = found == refDeck && foundCode == refCamelot && keys == mixKeys
                      && std::abs (foundBpm - refBpm) <= 0.05;
    if (! same)
    {
        mixKeys = keys;
        const bool changed = found != refDeck || foundCode != refCamelot || std::abs (foundBpm - refBpm) > 0.5;
        refDeck = found;
        refBpm = foundBpm;
        refCamelot = foundCode;
        if (matchButton.getToggleState() && changed)
            filter();
        table.repaint();
        card.repaint();
    }

    const auto* picked = pickedEntry();
    const auto pickedPath = picked != nullptr ? picked->file.getFullPathName() : juce::String();
    if (juce::File (pickedPath) != juce::File (cardFile))
    {
        cardFile = pickedPath;
        card.repaint();
        if (dig && listenPosition && listenPosition() >= 0 && cardFile.isNotEmpty() && onListen)
            onListen (juce::File (cardFile), 0.25);
    }

    if (dig)
    {
        const bool listening = listenPosition && listenPosition() >= 0;
        listenButton.setToggleState (listening, juce::dontSendNotification);
        listenButton.setButtonText (listening ? "STOP" : "LISTEN");
        listenBar.repaint();
    }
    repaint (statusArea);
}

void LibraryView::refreshList()
{
    ++listRebuilds;
    if (listGate.request())
        runListRefresh();
    else if (! gateTimer->isTimerRunning())
        gateTimer->startTimer (juce::jmax (1, listGate.waitMs()));
}

void LibraryView::runListRefresh()
{
    listGate.ran();
    gateTimer->stopTimer();
    forgetCovers();
    sideList.updateContent();
    sideList.repaint();
    filter();
}

void LibraryView::moveSelection (int delta)
{
    if (rows.empty())
        return;
    const int current = juce::jmax (0, table.getSelectedRow());
    const int target = juce::jlimit (0, (int) rows.size() - 1, current + delta);
    table.selectRow (target, true, true);
    table.scrollToEnsureRowIsOnscreen (target);
}

void LibraryView::loadSelected (int deck, bool flag)
{
    const auto* e = pickedEntry();
    if (e == nullptr)
        return;
    const auto file = e->file;
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile() && onLoad)
        onLoad (file, deck, flag);
}

} // namespace corandel::ui
