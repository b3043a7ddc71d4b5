// The side list (ALL MUSIC, folders, CRATES, crates), its folder and crate
// buttons, and the rule that keeps library folders from nesting.

#include "browser/LibraryView.h"

#include "browser/TagMenu.h"
#include "library/Folders.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"

namespace corandel::ui
{
namespace
{
// The places in the folder menu use the ids from 1 upwards, so this one stays distinct as long as
// there are fewer than 1000 of them.
constexpr int kChooseFolder = 1000;

juce::String lastName (const juce::String& path)
{
    // A root such as / has no last part; the whole path is shown then.
    const auto name = juce::File (path).getFileName();
    return name.isNotEmpty() ? name : path;
}
} // namespace

// Maps list rows to what they stand for: kind 0 is ALL MUSIC, 1 a folder, 2 the CRATES heading, 3
// a crate, with index counting within folders or crates. With two folders and three crates, rows 1
// and 2 are folders, 3 is the heading and 4 to 6 are crates. It is built anew on each call, so it
// follows the library, and every user has to check its row against the size.
std::vector<LibraryView::Side> LibraryView::sideRows() const
{
    std::vector<Side> list { { 0, 0 } };
    for (int i = 0; i < library.folders.size(); ++i)
        list.push_back ({ 1, i });
    list.push_back ({ 2, 0 });
    for (int i = 0; i < (int) library.crates.size(); ++i)
        list.push_back ({ 3, i });
    return list;
}

int LibraryView::FolderModel::getNumRows()
{
    return (int) owner->sideRows().size();
}

// The list box's own selection flag is ignored: the highlight follows owner->scope, so it stays
// right when the scope changes without a click. The heading is never shown as picked.
void LibraryView::FolderModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto list = owner->sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()))
        return;
    const auto& p = look::pal();
    const auto& lib = owner->library;
    const auto here = list[(size_t) row];
    const bool picked = here == owner->scope && here.kind != 2;
    const int w = juce::jmax (0, width), h = juce::jmax (0, height);

    // A crate under a dragged track takes the drop colour even if it is also the picked row.
    if (here.kind == 3 && row == owner->sideList.dropRow)
        g.fillAll (p.deck1.withAlpha ((juce::uint8) 0x40));
    else if (picked)
        g.fillAll (p.text.withAlpha ((juce::uint8) 0x1f));

    // x and right are the margins kept free at either side; a crate's name leaves 38 pixels on the
    // right for its track count.
    auto text = [&] (const juce::String& s, juce::Font font, int x, int right, juce::Justification j)
    {
        g.setFont (font);
        g.drawText (s, x, 0, juce::jmax (0, w - x - right), h, j, true);
    };
    g.setColour (picked ? p.text : owner->colourOf (LibraryView::Ink::second));
    switch (here.kind)
    {
        case 0:
            text ("ALL MUSIC  (" + juce::String ((int) lib.entries.size()) + ")", look::font (7), 8, 8,
                  juce::Justification::centredLeft);
            break;
        case 1:
            if (juce::isPositiveAndBelow (here.index, lib.folders.size()))
                text (lastName (lib.folders[here.index]), look::font (7), 16, 8, juce::Justification::centredLeft);
            break;
        case 2:
            g.setColour (p.quiet());
            text ("CRATES", look::font (5.8f), 8, 8, juce::Justification::bottomLeft);
            if (w > 16)
            {
                g.setColour (p.rule);
                g.fillRect (8, h - 2, w - 16, 1);
            }
            break;
        default:
            if (! juce::isPositiveAndBelow (here.index, (int) lib.crates.size()))
                break;
            const auto& crate = lib.crates[(size_t) here.index];
            text (crate.name, look::font (7), 16, 38, juce::Justification::centredLeft);
            g.setColour (p.quiet());
            text (juce::String (crate.files.size()), look::mono (6), 8, 8, juce::Justification::centredRight);
    }
}

// onActivated runs for a click on any row, the heading included; only then is the row checked. The
// scope has to be set before filter(), which brings the track rows in line with it.
void LibraryView::FolderModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (owner->onActivated)
        owner->onActivated();
    const auto list = owner->sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()) || list[(size_t) row].kind == 2)
        return;
    owner->setScope (list[(size_t) row]);
    owner->sideList.repaint();
    owner->filter();
}

void LibraryView::FolderModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto list = owner->sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()) || list[(size_t) row].kind != 3)
        return;
    const int crate = list[(size_t) row].index;
    if (! juce::isPositiveAndBelow (crate, (int) owner->library.crates.size()))
        return;
    // the dialog waits for the user: the crate is found again by its name
    const auto name = owner->library.crates[(size_t) crate].name;
    // If the crate has gone or been renamed meanwhile, crateIndexOf gives -1 and renameCrate does
    // nothing.
    askFor (*owner, { "CRATE", "A new name for it.", "name", name, "NAME", "KEEP" },
            [name] (LibraryView& v, const juce::String& text) { v.renameCrate (v.crateIndexOf (name), text); });
}

// Compares exactly, case included, and the first crate of that name wins.
int LibraryView::crateIndexOf (const juce::String& name) const
{
    for (int i = 0; i < (int) library.crates.size(); ++i)
        if (library.crates[(size_t) i].name == name)
            return i;
    return -1;
}

void LibraryView::renameCrate (int crate, const juce::String& typed)
{
    // Names are kept in upper case without outer spaces; a name of spaces only is empty after the
    // trim and leaves the crate as it was.
    const auto name = typed.toUpperCase().trim();
    if (name.isEmpty() || ! juce::isPositiveAndBelow (crate, (int) library.crates.size()))
        return;
    library.crates[(size_t) crate].name = name;
    library.saveCrates();
    library.changed();
}

void LibraryView::SideList::itemDragMove (const SourceDetails& details)
{
    const auto at = details.localPosition;
    // dropRow is what paintListBoxItem highlights, with -1 for none. It repaints only when the row
    // changes, as a drag sends many moves within one row.
    int row = getRowContainingPosition (at.x, at.y);
    if (at.x < 0 || at.x >= getWidth() || row >= getModel()->getNumRows())
        row = -1;
    if (row != dropRow)
    {
        dropRow = row;
        repaint();
    }
}

void LibraryView::SideList::itemDragExit (const SourceDetails&)
{
    dropRow = -1;
    repaint();
}

void LibraryView::SideList::itemDropped (const SourceDetails& details)
{
    // The highlight goes first, whatever becomes of the drop. The row is then worked out from the
    // drop's own position, not taken from the last move, and the drag's description carries the
    // track's path.
    dropRow = -1;
    repaint();
    const auto at = details.localPosition;
    owner->dropOnCrateRow (at.x >= 0 && at.x < getWidth() ? getRowContainingPosition (at.x, at.y) : -1,
                           details.description.toString());
}

// On the CRATES heading a track starts a new crate, on a crate it is added to it, and on ALL MUSIC
// or a folder nothing happens. The path arrives as plain text, so it must be absolute and name an
// existing file before anything is changed.
void LibraryView::dropOnCrateRow (int row, const juce::String& path)
{
    const auto list = sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()) || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    if (! file.existsAsFile())
        return;
    const auto target = list[(size_t) row];
    if (target.kind == 2)
        newCrate (file);
    else if (target.kind == 3 && juce::isPositiveAndBelow (target.index, (int) library.crates.size()))
    {
        putInCrate (target.index, file.getFullPathName());
        if (onSay)
            onSay (file.getFileNameWithoutExtension() + " is in " + library.crates[(size_t) target.index].name);
        // The crate that just grew may be the one on show, so the rows are filtered again before
        // they get the keys back.
        filter();
        keysBackToRows();
    }
}

// The library folders change from `before` to `after` (already done).
void LibraryView::folderStep (const juce::String& name, const juce::StringArray& before, const juce::StringArray& after)
{
    // The two functions made here are kept for later and may outlive the view, so they hold a
    // SafePointer and do nothing once it is null. Each owns a copy of its list, so later folder
    // changes do not alter what it restores.
    juce::Component::SafePointer<LibraryView> self (this);
    auto put = [self] (juce::StringArray list)
    {
        return [self, list]
        {
            if (self == nullptr)
                return;
            self->library.setFolders (list);
            self->refreshList();
            if (self->onFoldersChanged)
                self->onFoldersChanged();
        };
    };
    step (name, put (before), put (after));
}

void LibraryView::addFolder (const juce::File& folder)
{
    addFolders ({ folder });
}

// Keeps the rule that no library folder lies inside another. Each new folder is checked against
// after as it grows, so folders of one call are checked against each other too: with /m/a in the
// library, adding /m and /m/b replaces /m/a by /m and then turns /m/b away. All accepted folders
// form a single undo step.
void LibraryView::addFolders (const juce::Array<juce::File>& added)
{
    const auto before = library.folders;
    auto after = before;
    juce::StringArray names;
    for (const auto& folder : added)
    {
        const auto path = folder.getFullPathName();
        if (path.isEmpty() || ! folder.isDirectory())
            continue;
        if (const auto refusal = Library::folderRefusal (path); refusal.isNotEmpty())
        {
            if (onSay)
                onSay (refusal);
            continue;
        }
        // The same path in another case counts as the same folder.
        const auto holder = std::find_if (after.begin(), after.end(), [&] (const juce::String& f)
                                          { return path.equalsIgnoreCase (f) || folder.isAChildOf (juce::File (f)); });
        if (holder != after.end())
        {
            if (onSay)
                onSay (lastName (path) + " is already in the library (inside " + lastName (*holder) + ")");
            continue;
        }
        // The new folder covers those below it, so they are dropped. Counting down keeps the
        // remaining indexes right after a removal.
        for (int i = after.size(); --i >= 0;)
            if (juce::File (after[i]).isAChildOf (folder))
                after.remove (i);
        after.add (path);
        names.add (lastName (path));
    }
    // With every folder turned away there is nothing to set and no empty undo step is left behind.
    if (names.isEmpty())
        return;

    library.setFolders (after);
    refreshList();
    if (onFoldersChanged)
        onFoldersChanged();
    folderStep ("folder " + names.joinIntoString (", "), before, after);
    if (onSay)
        onSay ("reading " + names.joinIntoString (", ") + "...  Ctrl+Z takes it out again");
}

// The fixed places are listed whether or not they exist; folderMenu greys out those that are no
// directory.
std::vector<LibraryView::Place> LibraryView::folderPlaces()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    std::vector<Place> places {
        { "MUSIC", musicFolder() },
        { "DESKTOP", juce::File::getSpecialLocation (juce::File::userDesktopDirectory) },
        { "DOWNLOADS", home.getChildFile ("Downloads") },
        { "DOCUMENTS", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) },
    };
    for (const auto& drive : mountedDrives())
        places.push_back ({ "DRIVE  " + drive.getFileName(), drive });
    return places;
}

// An item's id is its place plus one, since a popup menu reports 0 when dismissed. A tick marks a
// folder that is itself in the library, not one that merely lies inside a library folder.
juce::PopupMenu LibraryView::folderMenu (const std::vector<Place>& places) const
{
    juce::PopupMenu menu;
    for (size_t i = 0; i < places.size(); ++i)
        menu.addItem ((int) i + 1, places[i].label, places[i].folder.isDirectory(),
                      library.folders.contains (places[i].folder.getFullPathName()));
    menu.addSeparator();
    menu.addItem (kChooseFolder, "CHOOSE A FOLDER...");
    return menu;
}

void LibraryView::addFolderMenu()
{
    const auto places = folderPlaces();
    juce::Component::SafePointer<LibraryView> self (this);
    // The callback carries its own copy of places, so the id is looked up in the list the menu
    // showed even if a drive came or went while it was open.
    folderMenu (places).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&folderButton),
                                       [self, places] (int id)
    {
        if (self != nullptr)
            self->folderChosen (id, places);
    });
}

void LibraryView::folderChosen (int id, const std::vector<Place>& places)
{
    // ids count the places from 1; 0 is a dismissed menu
    if (id >= 1 && id <= (int) places.size())
        return addFolder (places[(size_t) id - 1].folder);
    // A dismissed menu ends here.
    if (id != kChooseFolder)
        return;
    juce::Component::SafePointer<LibraryView> self (this);
    chooseThen ("A music folder", {}, true, musicFolder(), [self] (const juce::File& chosen)
    {
        // A cancelled dialog gives an empty file, which is no directory.
        if (self != nullptr && chosen.isDirectory())
            self->addFolder (chosen);
    });
}

void LibraryView::chooseThen (const juce::String& title, const juce::String& pattern, bool folders,
                              const juce::File& start, std::function<void (const juce::File&)> done)
{
    // When chooseFile is set it takes the place of the system dialog; it is not given the start
    // folder.
    if (chooseFile)
        return chooseFile (title, pattern, folders, std::move (done));
    // Held as a member because the dialog runs on after this method returns and needs its
    // FileChooser alive until it answers. done is also called after a cancel, with an empty file,
    // so it has to check what it gets.
    chooser = std::make_unique<juce::FileChooser> (title, start, pattern);
    const int flags = juce::FileBrowserComponent::openMode
                      | (folders ? juce::FileBrowserComponent::canSelectDirectories : juce::FileBrowserComponent::canSelectFiles);
    juce::Component::SafePointer<LibraryView> self (this);
    chooser->launchAsync (flags, [self, done] (const juce::FileChooser& fc)
    {
        if (self != nullptr)
            done (fc.getResult());
    });
}

void LibraryView::removePicked()
{
    // A copy, because scope is reset before the removal: left alone, its index would afterwards
    // point at the next crate or folder, or past the end.
    const auto picked = scope;
    if (picked.kind == 3 && juce::isPositiveAndBelow (picked.index, (int) library.crates.size()))
    {
        const auto name = library.crates[(size_t) picked.index].name;
        scope = {};
        // With onRemoveCrate set, both the removal and any message are left to it.
        if (onRemoveCrate)
            onRemoveCrate (picked.index);
        else
        {
            library.removeCrate (picked.index);
            if (onSay)
                onSay ("the crate " + name + " is gone (its tracks are where they were)");
        }
    }
    else if (picked.kind == 1 && juce::isPositiveAndBelow (picked.index, library.folders.size()))
    {
        // Both lists are kept whole, so undoing puts the folder back at its old position.
        const auto before = library.folders;
        auto after = before;
        const auto name = lastName (after[picked.index]);
        after.remove (picked.index);
        scope = {};
        library.setFolders (after);
        if (onFoldersChanged)
            onFoldersChanged();
        folderStep ("folder " + name, before, after);
        if (onSay)
            onSay ("FOLDER " + name.toUpperCase() + " OUT OF THE LIBRARY (THE FILES STAY).  Ctrl+Z BRINGS IT BACK");
    }
    else if (picked.kind == 1 || picked.kind == 3)
        scope = {};   // a stale index: back to ALL MUSIC, nothing removed
    // The row count has changed, so the list box must ask for it again before it is painted.
    sideList.updateContent();
    sideList.repaint();
    filter();
}

void LibraryView::rescan()
{
    // Hands the library its unchanged folder list, without an undo step or a call to
    // onFoldersChanged from here.
    library.setFolders (library.folders);
}

} // namespace corandel::ui
