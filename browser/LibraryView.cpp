/*
 * Sets up the library browser's table, search box and buttons, and handles its keys and file
 * drops. Typing a search, switching MATCH or dropping tracks on a crate ends in filter(), while
 * list refreshes can be held back by listGate and a timer. Two values steer the layout: side (-1
 * for the full view, 0 or 1 for one side's decks) and dig. setSide and setDig change columns and
 * row height, then call setDecks to update the deck buttons and lay the view out again.
 */
#include "browser/LibraryView.h"

#include "browser/ImportRuns.h"

#include "look/Lamps.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "ui/Learnable.h"

namespace corandel::ui
{
namespace
{
// The id is what the table header knows a column by, and setSide and setDig use the same numbers,
// so renumbering here means changing them too. Width, min and max are in pixels.
struct Column
{
    int id;
    const char* header;
    int width, min, max;
    bool sortable;
};

// The twelve columns, in id order; the first three headers are empty.
constexpr Column kColumns[] {
    { 1, "", 22, 16, 22, false },        { 2, "", 10, 10, 10, true },
    { 3, "", 30, 30, 48, false },        { 4, "TITLE", 260, 80, 2000, true },
    { 5, "ARTIST", 160, 60, 2000, true }, { 6, "GENRE", 110, 50, 400, true },
    { 7, "BPM", 64, 52, 100, true },     { 8, "KEY", 84, 44, 120, true },
    { 9, "ENERGY", 70, 56, 90, true },   { 10, "MOODS", 170, 60, 600, true },
    { 11, "NOTE", 160, 60, 800, true },  { 12, "TIME", 56, 50, 80, true },
};

juce::String commandKey() { return "Ctrl+"; }

// A path as the file manager hands it: absolute, no control characters.
bool plainPath (const juce::String& path)
{
    if (! path.startsWithChar ('/'))
        return false;
    // Compares whole characters rather than bytes, so accented letters pass while a tab (0x09), a
    // line break (0x0a) or DEL (0x7f) rejects the path.
    for (auto c : path)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
} // namespace

// Columns come before anything that touches the header, and setDecks follows buildControls because
// the deck buttons are added hidden. The first filter() comes last, when the controls are in
// place.
LibraryView::LibraryView (Library& lib, Engine& eng)
    : library (lib), engine (eng), index (SearchIndex::of (lib)),
      gateTimer (std::make_unique<CallbackTimer>())
{
    imports = std::make_unique<ImportRuns>();
    // Works as a one-shot: the timer stops first and is started again only while a refresh is
    // pending but not yet due. The wait is at least 1 ms, so a waitMs() of 0 or less still gives a
    // valid interval.
    gateTimer->onTimer = [this]
    {
        gateTimer->stopTimer();
        if (listGate.due())
            runListRefresh();
        else if (listGate.pending())
            gateTimer->startTimer (juce::jmax (1, listGate.waitMs()));
    };
    buildColumns();
    sideList.setRowHeight (22);
    // Called by hand because JUCE calls it only when the look changes; without this the first
    // colours would be the defaults.
    lookAndFeelChanged();
    addAndMakeVisible (sideList);
    addAndMakeVisible (bpmCounter);
    addAndMakeVisible (moodBar);
    addAndMakeVisible (genreBar);
    // Added hidden; setSide and setDig decide when the card is seen.
    addChildComponent (card);
    buildControls();
    setWantsKeyboardFocus (true);
    setDecks (2);
    followScope();
    filter();
}

// The timer's callback uses this view and its listGate, so it is stopped before anything is taken
// down.
LibraryView::~LibraryView()
{
    gateTimer->stopTimer();
    imports.reset();   // waits for running imports; their results are then dropped
}

void LibraryView::buildColumns()
{
    auto& header = table.getHeader();
    for (auto& c : kColumns)
        header.addColumn (c.header, c.id, c.width, c.min, c.max,
                          c.sortable ? juce::TableHeaderComponent::defaultFlags
                                     : juce::TableHeaderComponent::notSortable);
    header.setStretchToFitActive (true);
    table.setRowHeight (28);
    // Loading and the energy keys act on one picked track, so the table allows a single selection.
    table.setMultipleSelectionEnabled (false);
    table.setOutlineThickness (1);
    table.setWantsKeyboardFocus (true);
    addAndMakeVisible (table);
}

void LibraryView::buildControls()
{
    const auto& p = look::pal();
    matchButton.setClickingTogglesState (true);
    matchButton.setTooltip ("MATCH: only the tracks that mix into the deck playing (on the other side): the key mixes "
                            "(the same, one either side on the Camelot wheel, its relative) and the tempo is within 6%, "
                            "or half / double time");
    matchButton.onClick = [this]
    {
        if (onActivated)
            onActivated();
        filter();
    };
    look::setLamp (matchButton, p.deck1);
    addAndMakeVisible (matchButton);

    bpmCounter.setTooltip ("how many tracks at each tempo. Click a bar: only those. Again: all.");

    searchBox.setTextToShowWhenEmpty ("SEARCH  title, artist, genre, album, BPM, key, mood", p.quiet());
    searchBox.setFont (look::font (7));
    searchBox.onTextChange = [this]
    {
        if (onActivated)
            onActivated();
        filter();
    };
    // Moves from typing to the table. The first row is picked only when there is one and nothing
    // is selected yet (-1), so an earlier choice is kept.
    searchBox.onReturnKey = [this]
    {
        table.grabKeyboardFocus();
        if (! rows.empty() && table.getSelectedRow() < 0)
            table.selectRow (0);
    };
    // The direct filter() updates the list at once: JUCE posts the text change as a message, and
    // sends none when the box was already empty.
    searchBox.onEscapeKey = [this]
    {
        searchBox.setText ({}, true);
        filter();
        table.grabKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    folderButton.setTooltip ("add a folder: Music, Desktop, Downloads, Documents, a drive, or any folder (nothing is "
                             "copied or moved). Or drop one here from the file manager.");
    crateButton.setTooltip ("a new crate: your own list of tracks. Drag tracks onto it.");
    removeButton.setTooltip ("take the picked folder out of the library, or throw the picked crate away (the files stay "
                             "where they are; " + commandKey() + "Z brings the crate back)");
    rescanButton.setTooltip ("read the folders again");
    rescanButton.onClick = [this] { rescan(); };
    folderButton.onClick = [this] { addFolderMenu(); };
    crateButton.onClick = [this] { newCrate ({}); };
    removeButton.onClick = [this] { removePicked(); };
    importButton.onClick = [this] { importMenu(); };

    const juce::Colour lamps[] { p.deck1, p.deck2, p.deck3, p.deck4 };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = deckButtons[(size_t) i];
        b.setButtonText (juce::String (i + 1));
        look::setLamp (b, lamps[i]);
        b.setTooltip ("load the picked track on deck " + juce::String (i + 1) + " (not while it plays: stop it first; "
                      + commandKey() + "Z brings back what was there)");
        // Shift is read at the moment of the click, not when the button is built. i is captured by
        // value because the loop variable is gone by then.
        b.onClick = [this, i] { loadSelected (i, juce::ModifierKeys::currentModifiers.isShiftDown()); };
        // Decks count from 1 here and on the labels, but from 0 in loadSelected.
        learnable (b, "deck.load", {}, i + 1);
        addChildComponent (b);
    }

    importButton.setTooltip ("IMPORT from rekordbox, Traktor or Serato: playlists become crates; hot cues, grids, "
                             "colours and comments come too. Nothing in the other app changes.");
    for (auto* b : { &folderButton, &crateButton, &removeButton, &rescanButton, &importButton })
        addAndMakeVisible (b);
}

// Even indices belong to side 0 and odd ones to side 1. With 2 decks and side 1 only index 1
// shows, the button labelled 2; with 4 decks index 3 joins it.
void LibraryView::showDeckButtons()
{
    for (int i = 0; i < 4; ++i)
        deckButtons[(size_t) i].setVisible (i < deckCount && (side < 0 || side == i % 2));
}

// Only 2 or 4 decks exist for this view: 3 becomes 2, and 6 becomes 4.
void LibraryView::setDecks (int count)
{
    deckCount = count >= 4 ? 4 : 2;
    showDeckButtons();
    resized();
}

// Any negative value means the full view, 0 the first side, and anything above it the second. A
// side view keeps columns 1, 2, 3, 4, 7 and 8, in taller rows.
void LibraryView::setSide (int s)
{
    side = s < 0 ? -1 : (s == 0 ? 0 : 1);
    const bool main = side < 0;
    auto& header = table.getHeader();
    for (int id : { 5, 6, 9, 10, 11, 12 })
        header.setColumnVisible (id, main);
    // These widths must stay within the min and max given in kColumns; column 3, for example,
    // allows 30 to 48.
    header.setColumnWidth (3, main ? 30 : 42);
    header.setColumnWidth (1, main ? 22 : 16);
    header.setColumnWidth (7, main ? 64 : 56);
    header.setColumnWidth (8, main ? 84 : 48);
    table.setRowHeight (main ? 28 : 42);
    card.setVisible (! main);
    // The count is unchanged; the call is for its effects, showing the buttons that fit the new
    // side and laying out again.
    setDecks (deckCount);
}

// Hides artist and genre and makes room for a wider column 3 (48, its maximum) in rows of 52. The
// card also stays visible without dig when a side is set.
void LibraryView::setDig (bool on)
{
    dig = on;
    auto& header = table.getHeader();
    header.setColumnVisible (5, ! dig);
    header.setColumnVisible (6, ! dig);
    header.setColumnWidth (3, dig ? 48 : 30);
    table.setRowHeight (dig ? 52 : 28);
    card.setVisible (dig || side >= 0);

    // The LISTEN controls are set up the first time dig is switched on. Having no parent marks
    // them as not yet added, so later calls only change their visibility.
    if (dig && listenButton.getParentComponent() == nullptr)
    {
        // A click alone must not flip the button's state; it only calls toggleListen.
        listenButton.setClickingTogglesState (false);
        listenButton.setTooltip ("LISTEN (space): the picked track in your headphones only, never the master. "
                                 "Up / down: the next one, still listening.");
        listenButton.onClick = [this] { toggleListen(); };
        look::setLamp (listenButton, look::pal().deck2);
        addChildComponent (listenButton);
        listenBar.setTooltip ("where LISTEN is in the track: click or drag to hear another part");
        addChildComponent (listenBar);
    }
    listenButton.setVisible (dig);
    listenBar.setVisible (dig);
    setDecks (deckCount);
}

void LibraryView::lookAndFeelChanged()
{
    const auto& p = look::pal();
    table.setColour (juce::ListBox::outlineColourId, p.rule);
    table.setColour (juce::ListBox::backgroundColourId, p.panel);
    sideList.setColour (juce::ListBox::backgroundColourId, p.panel);
    searchBox.setColour (juce::TextEditor::backgroundColourId, p.background);
    searchBox.setColour (juce::TextEditor::textColourId, p.text);
    searchBox.setColour (juce::TextEditor::outlineColourId, p.edge);
    // In JUCE the text colour id affects only text typed from then on, so what is already in the
    // box is recoloured here.
    searchBox.applyColourToAllText (p.text, true);
    // The box keeps the hint's colour together with its text, so the same text is set again to
    // bring in the new colour.
    searchBox.setTextToShowWhenEmpty (searchBox.getTextToShowWhenEmpty(), p.quiet());
    repaint();
}

// The first state that applies wins: scanning, then analysing, then the row count. With 120 rows
// and a scan problem it reads as the problem, "  |  " and "120 tracks"; only the first problem is
// shown.
juce::String LibraryView::statusText() const
{
    if (library.scanning)
        return "reading the folders...";
    if (library.toAnalyse > 0)
        return "listening: " + juce::String (library.toAnalyse.load()) + " tracks to go";
    auto text = juce::String ((int) rows.size()) + " tracks";
    // a folder the scan could not read is named, so an empty table explains itself
    if (! library.scanProblems.isEmpty())
        text = library.scanProblems[0] + "  |  " + text;
    return text;
}

void LibraryView::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (p.rule);
    // Shifted by half a pixel and one pixel smaller, so that the 1 px line falls on whole pixels
    // inside the bounds. jmax keeps the size from going negative while the view has none.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1),
                            (float) juce::jmax (0, getHeight() - 1), 4.0f, 1.0f);
    g.setColour (p.quiet());
    g.setFont (look::font (6));
    g.drawText (statusText(), statusArea, juce::Justification::centredRight, true);
}

// The same even and odd split as in showDeckButtons; the two must agree, or a load could go to a
// deck whose button is hidden.
bool LibraryView::belongsHere (int deck) const
{
    return side < 0 || deck % 2 == side;
}

// Picks the lowest deck of this view that is not audible. With 4 decks and side 1 it tries index
// 1, then 3. If all are audible it falls back to the side's first deck: 1 for side 1, otherwise 0.
int LibraryView::deckForLoad() const
{
    for (int j = 0; j < deckCount; ++j)
        if (belongsHere (j) && ! engine.decks[(size_t) juce::jlimit (0, 3, j)].status.audible)
            return j;
    return side > 0 ? side : 0;
}

void LibraryView::returnKeyPressed (int)
{
    // the hints promise RETURN loads in DIG, also while the table has the focus
    if (dig)
        loadSelected (deckForLoad(), false);
}

// Focus is handed on to the table, so that the arrow keys move the selection there.
void LibraryView::focusGained (FocusChangeType)
{
    table.grabKeyboardFocus();
}

// Returning false lets a key travel on to the parent components, so only keys acted upon return
// true. The search box is asked first, or typing "120" would set energies instead of text.
bool LibraryView::keyPressed (const juce::KeyPress& key)
{
    if (searchBox.hasKeyboardFocus (true))
        return false;
    const auto mods = key.getModifiers();
    // Keys with a modifier are left to other handlers: Ctrl+3, for example, must not change the
    // energy.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    if (dig && key.getKeyCode() == juce::KeyPress::returnKey)
    {
        loadSelected (deckForLoad(), false);
        return true;
    }
    if (dig && key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        toggleListen();
        return true;
    }

    const auto c = key.getTextCharacter();
    if (c >= '0' && c <= '5')
    {
        const auto* e = pickedEntry();
        if (e == nullptr || e->file.getFullPathName().isEmpty())
            return false;
        // Copied out of the entry, so that nothing after tagStep depends on e still pointing at a
        // live row.
        const auto file = e->file;
        auto tags = library.tagsFor (file);
        // The digit's distance from '0' is the energy: '3' gives 3, and '0' gives 0, which is
        // reported as "none".
        tags.energy = c - '0';
        tagStep (file, tags);
        if (onSay)
            onSay (file.getFileNameWithoutExtension() + ": ENERGY " + (c == '0' ? juce::String ("none") : juce::String::charToString (c)));
        return true;
    }
    return false;
}

// The index must be valid, as it is used unchecked; filesDropped tests it before calling.
void LibraryView::dropOnCrate (int crateIndex, const juce::StringArray& files)
{
    auto& crate = library.crates[(size_t) crateIndex];
    int count = 0;
    for (auto& path : files)
    {
        if (! plainPath (path) || ! Library::isAudio (juce::File (path)))
            continue;
        // Stored as full path text and only once, so dropping the same track again does not list
        // it twice.
        crate.files.addIfNotAlreadyThere (juce::File (path).getFullPathName());
        ++count;
    }
    // Saving and the change notice are skipped when nothing in the drop was usable; the message
    // then says 0 tracks.
    if (count > 0)
    {
        library.saveCrates();
        library.changed();
    }
    if (onSay)
        onSay (juce::String (count) + " tracks into " + crate.name);
    filter();
}

// A drop on a crate row puts tracks into that crate; one anywhere else is searched for folders.
void LibraryView::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The drop point is relative to this view and has to be turned into the side list's own
    // coordinates before it can name a row.
    const auto at = sideList.getLocalPoint (this, juce::Point<int> (x, y));
    if (sideList.getLocalBounds().contains (at))
    {
        const int row = sideList.getRowContainingPosition (at.x, at.y);
        const auto list = sideRows();
        // Kind 3 marks a crate row, whose index points into library.crates. A point below the last
        // row gives -1, which the range test turns away, so the drop goes on to the folders below.
        if (juce::isPositiveAndBelow (row, (int) list.size()) && list[(size_t) row].kind == 3
            && juce::isPositiveAndBelow (list[(size_t) row].index, (int) library.crates.size()))
        {
            dropOnCrate (list[(size_t) row].index, files);
            return;
        }
    }

    // several folders become one folder change
    juce::Array<juce::File> folders;
    // Only directories are collected, so loose tracks dropped outside a crate add nothing.
    for (auto& path : files)
        if (plainPath (path) && juce::File (path).isDirectory())
            folders.add (juce::File (path));
    addFolders (folders);
}

} // namespace corandel::ui
