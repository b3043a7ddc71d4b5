#pragma once

#include "browser/SearchIndex.h"
#include "browser/RefreshGate.h"
#include "engine/Engine.h"
#include "library/Library.h"
#include "ui/Drawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace corandel::ui
{
class ImportRuns;

// One library browser: search, MATCH, tempo histogram, mood and genre chips,
// the side list, the folder and crate buttons, deck load buttons, the track
// table and a status line; in side and DIG mode a card of the picked track,
// in DIG mode the headphone preview. Message thread only.
class LibraryView : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::TableListBoxModel
{
public:
    // One side-list row: 0 ALL MUSIC, 1 a folder, 2 the CRATES header, 3 a crate.
    struct Side
    {
        int kind = 0;
        int index = 0;
        bool operator== (const Side& o) const { return kind == o.kind && index == o.index; }
    };

    // The side list's rows.
    class FolderModel : public juce::ListBoxModel
    {
    public:
        explicit FolderModel (LibraryView& browser) : owner (&browser) {}
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool picked) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        LibraryView* owner;
    };

    // The side list (a tooltip client as every ListBox); table rows dragged
    // onto a crate go into it.
    class SideList : public juce::ListBox,
                     public juce::DragAndDropTarget
    {
    public:
        SideList (LibraryView& browser, FolderModel& model) : juce::ListBox ("folders", &model), owner (&browser) {}
        bool isInterestedInDragSource (const SourceDetails&) override { return true; }
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        LibraryView* owner;
        int dropRow = -1;   // the row under a drag, -1 = none
    };

    // What the tag menu shows for one file, and the lists its choice ids
    // point into, as they were when it was built.
    struct TagMenu
    {
        juce::PopupMenu menu;
        juce::StringArray moods;
        juce::StringArray genres;
        juce::StringArray crates;
    };

    // One place of the + FOLDER menu.
    struct Place
    {
        juce::String label;
        juce::File folder;
    };

    // The tempo histogram: 25 bars of 5 BPM from 60.
    class BpmCounter : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit BpmCounter (LibraryView& browser) : owner (&browser) {}
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        // One text of the histogram, the box it is drawn in fitting it.
        struct Label
        {
            juce::String text;
            juce::Rectangle<float> box;
            int bar = -1;   // the bar it names or counts; -1: the BPM title
        };
        // The texts paint draws: the title, each bar's count that fits over
        // it, and the tempos under the bars every 10 BPM, else every 20 or
        // 40, each whole and apart from its neighbours.
        std::vector<Label> labels() const;
        static juce::Font labelFont();
        static juce::Font titleFont();
        int counts[SearchIndex::kBars] {};
        int pick = -1;
        LibraryView* owner;
    };

    // A chip bar of moods or genres with their library counts.
    class MoodBar : public juce::Component
    {
    public:
        MoodBar (LibraryView& browser, bool genres) : owner (&browser), forGenres (genres) {}
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        // Picks or un-picks a chip's text, then the browser re-filters.
        void toggle (const juce::String& text);
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> chips;
        // The chips that did not fit, reachable through the last "+N" chip.
        juce::StringArray hidden;
        juce::Rectangle<int> moreChip;
        LibraryView* owner;
        bool forGenres;
    };

    // The picked track's card (side and DIG mode).
    class Card : public juce::Component
    {
    public:
        explicit Card (LibraryView& browser) : owner (&browser) {}
        void paint (juce::Graphics&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        LibraryView* owner;
    };

    // Where the headphone preview is in its track (DIG mode).
    class ListenBar : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit ListenBar (LibraryView& browser) : owner (&browser) {}
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        LibraryView* owner;
    };

    // The colour roles of the table's texts.
    enum class Ink
    {
        none,
        text,       // Palette::text
        quiet,      // Palette::quiet
        second,     // dim pushed to contrast 5 against panel
        rule,       // Palette::rule
        keyColour,  // camelotColour of the code (outline pill, mix dot)
        black,      // black at 0xd9, on a filled key pill
        refDeck,    // the reference deck's colour (within 3 %)
        faint,      // quiet at 0xb2 (beyond 6 %)
        genreTint   // the side colour moved 25 % toward text
    };

    // What one cell shows: its main text and colour role, and the second
    // line (artist, tempo difference, key relation or key name) with its role.
    struct CellLook
    {
        juce::String text;
        Ink ink = Ink::none;
        juce::String detail;
        Ink detailInk = Ink::none;
        juce::String extra;        // the genre beside the artist in tall rows
        Ink extraInk = Ink::none;
        bool filled = false;       // mix dot filled / key pill filled
    };

    LibraryView (Library& library, Engine& engine);
    ~LibraryView() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void focusGained (FocusChangeType) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int getNumRows() override { return (int) rows.size(); }
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool picked) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool picked) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selected) override;
    void returnKeyPressed (int lastRowSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void setSide (int side);
    void setDig (bool on);
    void setDecks (int count);

    void filter();
    void refresh();
    void refreshList();
    // For a browser that is not shown: drops rows that outlived their
    // entries at once and leaves the rest for refreshList when it is shown.
    void holdList();
    void moveSelection (int delta);
    void loadSelected (int deck, bool flag);
    // A drop's drag image holds the keyboard and takes it away with it: the
    // rows get it back, so that Esc and the arrows still reach this browser.
    void keysBackToRows();

    // The side list's rows: ALL MUSIC, the folders, CRATES, the crates.
    std::vector<Side> sideRows() const;
    // Shows that side-list row's tracks (an index of the lists as they are now).
    void setScope (Side to);
    // Folder and tag edits (the folder menu, the tag menu and its dialogs).
    // addFolder keeps library folders from nesting and is undoable.
    void addFolder (const juce::File& folder);
    void addFolders (const juce::Array<juce::File>& folders);
    void addFolderMenu();
    // MUSIC, DESKTOP, DOWNLOADS, DOCUMENTS and the mounted drives.
    static std::vector<Place> folderPlaces();
    juce::PopupMenu folderMenu (const std::vector<Place>& places) const;
    // Acts on a + FOLDER menu choice (0: dismissed; 1000: the chooser).
    void folderChosen (int id, const std::vector<Place>& places);
    void removePicked();
    void rescan();
    void renameCrate (int crate, const juce::String& typed);
    // The place of the crate of that name, or -1.
    int crateIndexOf (const juce::String& name) const;
    void dropOnCrateRow (int row, const juce::String& path);

    void tagMenu (const juce::File& file);
    TagMenu buildTagMenu (const juce::File& file) const;
    // Acts on a tag menu choice (0: dismissed).
    void tagChosen (const juce::File& file, int id, const juce::StringArray& moods, const juce::StringArray& genres,
                    const juce::StringArray& crates);
    void editNote (const juce::File& file);
    void newCrate (const juce::File& file);
    // What the NEW MOOD, GENRE, NOTE and NEW CRATE dialogs do with their text.
    void moodTyped (const juce::File& file, const juce::String& typed);
    void genreTyped (const juce::File& file, const juce::String& typed);
    void noteTyped (const juce::File& file, const juce::String& typed);
    void crateTyped (const juce::File& file, const juce::String& typed);
    void tagStep (const juce::File& file, const Tags& tags);
    void crateStep (int crate, const juce::File& file, bool in);
    void step (const juce::String& name, std::function<void()> undo, std::function<void()> redo);
    // Shows the file's folder in the file manager, or says why it can't.
    void showInFileManager (const juce::File& file);

    // Imports from other DJ programs: the IMPORT menu, and one import run on
    // its own thread, merged here when its result comes back.
    void importMenu();
    // Acts on an import menu choice; the found collection and folder are
    // those of the moment the menu was built.
    void importChosen (int id, const juce::File& traktorCollection, const juce::File& seratoFolder);
    void runImport (std::function<ImportResult()> job);
    void toggleListen();

    // The deck RETURN and a double-click load: the first silent deck of this
    // browser's decks, else its first deck.
    int deckForLoad() const;
    // A cell's texts and colour roles, as paintCell draws them.
    CellLook cellLook (int row, int columnId, bool picked) const;
    juce::Colour colourOf (Ink ink, const juce::String& code = {}) const;
    bool tallRows() const { return side >= 0 || dig; }
    juce::Colour sideColour() const;
    // The entry a table row shows, or null (no such row).
    const Entry* entryOf (int row) const;
    // The picked row's entry, or null.
    const Entry* pickedEntry() const;
    // The status line's text.
    juce::String statusText() const;
    // How many times the rows were rebuilt (filter runs).
    int filterRuns() const { return filters; }
    // Polls and list refreshes asked for (the frame's tick schedule is
    // checked with these).
    int refreshes = 0;
    ui::Drawn<3> statusDrawn;
    int listRebuilds = 0;

    std::function<void (const juce::File&, int deck, bool shift)> onLoad;
    std::function<void()> onFoldersChanged;
    std::function<void (const juce::String&)> onSay;
    std::function<void (int crate)> onRemoveCrate;
    std::function<void (const juce::String& name, std::function<void()> undo, std::function<void()> redo)> onStep;
    std::function<void (const juce::File&, double startFraction)> onListen;
    std::function<void()> onStopListen;
    std::function<double()> listenPosition;
    std::function<juce::File()> listenFile;
    std::function<void()> onActivated;
    // Asks for a file or folder (title, file pattern, folders rather than
    // files, what to do with the answer; an empty File when cancelled).
    // Unset: a juce::FileChooser. Tests put their own answer here.
    std::function<void (const juce::String&, const juce::String&, bool, std::function<void (const juce::File&)>)> chooseFile;

    Library& library;
    Engine& engine;
    juce::TableListBox table { "tracks", this };
    FolderModel folderModel { *this };
    SideList sideList { *this, folderModel };
    BpmCounter bpmCounter { *this };
    MoodBar moodBar { *this, false };
    MoodBar genreBar { *this, true };
    Card card { *this };
    juce::TextButton matchButton { "MATCH" };
    juce::TextEditor searchBox;
    juce::TextButton folderButton { "+ FOLDER" };
    juce::TextButton crateButton { "+ CRATE" };
    juce::TextButton removeButton { "REMOVE" };
    juce::TextButton rescanButton { "RESCAN" };
    juce::TextButton importButton { "IMPORT" };
    std::array<juce::TextButton, 4> deckButtons;
    int deckCount = 2;
    int side = -1;
    std::vector<int> rows;
    Side scope;
    juce::StringArray moodPicks;
    juce::StringArray genrePicks;
    int sortColumn = 0;
    bool sortForwards = true;
    juce::StringArray mixKeys;
    int refDeck = -1;
    double refBpm = 0;
    juce::String refCamelot;
    juce::String cardFile;
    std::unique_ptr<juce::FileChooser> chooser;
    // Import threads; joined (a Serato run cancelled) when the browser goes.
    std::unique_ptr<ImportRuns> imports;
    juce::Rectangle<int> statusArea;
    bool dig = false;
    juce::TextButton listenButton { "LISTEN" };
    ListenBar listenBar { *this };

    // The search texts shared with the library's other browsers.
    std::shared_ptr<SearchIndex> index;
    // Library changes refresh the list at most once per 500 ms.
    RefreshGate listGate;

private:
    void buildColumns();
    void buildControls();
    void showDeckButtons();
    void layOutLeftColumn (juce::Rectangle<int> column, int rowHeight);
    void layOutChips (juce::Rectangle<int> row);
    void placeTable (juce::Rectangle<int> area);
    void runListRefresh();
    // True when the library's entries were replaced since the rows were made.
    bool rowsOutlived() const;
    void followScope();
    bool belongsHere (int deck) const;
    void dropOnCrate (int crate, const juce::StringArray& files);
    // The file chooser (or the tests' `chooseFile`), opening at `start`.
    void chooseThen (const juce::String& title, const juce::String& pattern, bool folders, const juce::File& start,
                     std::function<void (const juce::File&)> done);
    void putInCrate (int crate, const juce::String& path);
    void folderStep (const juce::String& name, const juce::StringArray& before, const juce::StringArray& after);

    std::unique_ptr<CallbackTimer> gateTimer;
    // The picked row's file, taken when the pick changes: after a rescan the
    // old row numbers point at other entries, so filter must not read them.
    juce::File pickedFile;
    bool keepPick = false;
    // The library's reshapes when the rows were made.
    std::uint64_t rowsReshape = 0;
    // A list refresh waits for the browser to be shown.
    bool listHeld = false;
    // The folders and crate names the scope's index counted in.
    juce::StringArray scopeFolders, scopeCrates;
    int filters = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryView)
    JUCE_DECLARE_NON_COPYABLE (LibraryView)
};

} // namespace corandel::ui
