#include "browser/LibraryView.h"

#include "browser/Camelot.h"
#include "browser/TrackFilter.h"
#include "look/Palette.h"
#include "ui/Cover.h"

namespace corandel::ui
{

const Entry* LibraryView::entryOf (int row) const
{
    if (rowsOutlived() || ! juce::isPositiveAndBelow (row, (int) rows.size()))
        return nullptr;
    const int at = rows[(size_t) row];
    return juce::isPositiveAndBelow (at, (int) library.entries.size()) ? &library.entries[(size_t) at] : nullptr;
}

const Entry* LibraryView::pickedEntry() const
{
    return entryOf (table.getSelectedRow());
}

bool LibraryView::rowsOutlived() const
{
    return rowsReshape != library.reshapes;
}

void LibraryView::selectedRowsChanged (int)
{
    if (keepPick)
        return;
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
    rowsReshape = library.reshapes;
    std::copy (result.counts.begin(), result.counts.end(), bpmCounter.counts);
    ++filters;

    // The pick stays on its track: found again by its file (juce::File
    // equality: exact on Linux, where case makes another file), else no row
    // is picked, rather than whichever track took its row number. The file
    // is kept, so the pick comes back when the track is shown again.
    int found = -1;
    if (remembered != juce::File())
        for (int r = 0; r < (int) rows.size() && found < 0; ++r)
            if (library.entries[(size_t) rows[(size_t) r]].file == remembered)
                found = r;
    {
        const juce::ScopedValueSetter<bool> keep (keepPick, true);
        table.updateContent();
        if (found >= 0)
            table.selectRow (found, true, true);
        else
            table.deselectAllRows();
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
    if (listGate.due() || rowsOutlived())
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
    // the row counts and the scan's progress: repainted when their text moves
    if (statusDrawn.moved ({ ui::textKey (statusText()), look::skinGeneration(), statusArea.getWidth() }))
        repaint (statusArea);
}

// The rows index the entries: once those are replaced, the rows are rebuilt
// in this same message. A change in place leaves every row on its track, so
// only that waits for the gate.
void LibraryView::refreshList()
{
    ++listRebuilds;
    followScope();
    const bool now = listGate.request() || rowsOutlived() || listHeld;
    listHeld = false;
    if (now)
        runListRefresh();
    else
    {
        sideList.updateContent();
        sideList.repaint();
        if (! gateTimer->isTimerRunning())
            gateTimer->startTimer (juce::jmax (1, listGate.waitMs()));
    }
}

void LibraryView::holdList()
{
    listHeld = true;
    followScope();
    if (! rowsOutlived())
        return;
    // Rows over replaced entries go now; the pick is found again by its file.
    const juce::ScopedValueSetter<bool> keep (keepPick, true);
    rows.clear();
    rowsReshape = library.reshapes;
    table.updateContent();
    sideList.updateContent();
}

// The scope names a folder or a crate by its place in the list; another
// browser's removal moves the others up, so the place is found again by the
// folder's path or the crate's name (a crate renamed keeps its place).
void LibraryView::followScope()
{
    juce::StringArray crateNames;
    for (const auto& crate : library.crates)
        crateNames.add (crate.name);

    if (scope.kind == 1 && juce::isPositiveAndBelow (scope.index, scopeFolders.size()))
    {
        const int at = library.folders.indexOf (scopeFolders[scope.index]);
        scope = at >= 0 ? Side { 1, at } : Side {};
    }
    else if (scope.kind == 3 && juce::isPositiveAndBelow (scope.index, scopeCrates.size()))
    {
        const int at = crateNames.indexOf (scopeCrates[scope.index]);
        if (at >= 0)
            scope.index = at;
        else if (crateNames.size() != scopeCrates.size())
            scope = {};
    }
    scopeFolders = library.folders;
    scopeCrates = crateNames;
}

void LibraryView::setScope (Side to)
{
    followScope();
    scope = to;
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

void LibraryView::keysBackToRows()
{
    if (table.isShowing())
        table.grabKeyboardFocus();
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
