// The tag menu of one track, its dialogs and the undo steps of tag and
// crate edits.

#include "browser/TagMenu.h"

#include "browser/FileManager.h"
#include "browser/LibraryView.h"
#include "look/Palette.h"

namespace corandel::ui
{
namespace
{
// Every item of the menu and its submenus shares one id space, and tagChosen gets the list index
// back by subtracting the base: 302 is moods[2], 501 is crates[1]. For colours and energies the
// base itself means none, so 100 clears the colour and 103 sets colour 3. Id 0 stays unused
// because JUCE reports it when the menu is dismissed.
constexpr int kColours = 100, kEnergies = 200, kNewMood = 299, kMoodsFrom = 300, kNote = 400, kOutOfCrate = 450,
              kShow = 460, kNewCrate = 499, kCratesFrom = 500, kNewGenre = 698, kOwnGenre = 699, kGenresFrom = 700;
// Keeps the genre ids within 700 to 739 and the submenu short. A genre past the fortieth can still
// be given by typing it under NEW GENRE.
constexpr int kMaxGenreItems = 40;

juce::String nameOf (const juce::File& file) { return file.getFileNameWithoutExtension(); }

// The genre the file itself carries: the first entry of that path.
juce::String ownGenre (const Library& library, const juce::File& file)
{
    const auto path = file.getFullPathName();
    // Reads e.genre and not e.userGenre, so that the menu can offer the file's own genre beside
    // the user's word for it. A file without an entry gives an empty string.
    for (const auto& e : library.entries)
        if (e.file.getFullPathName().equalsIgnoreCase (path))
            return e.genre;
    return {};
}

bool inCrate (const Crate& crate, const juce::File& file)
{
    // The false means case is not ignored: the path must match exactly, as it must in putInCrate,
    // which adds it.
    return crate.files.contains (file.getFullPathName(), false);
}
} // namespace

juce::String energyText (int energy)
{
    juce::String text;
    // The text is five glyphs long for any number: 0 gives five dots, and a value above 5 gives
    // five circles.
    for (int level = 1; level <= 5; ++level)
        text += juce::String::charToString (energy >= level ? (juce::juce_wchar) 0x25CF : (juce::juce_wchar) 0x00B7);
    return text;
}

void askFor (LibraryView& browser, const AskText& text, std::function<void (LibraryView&, const juce::String&)> confirmed)
{
    // The box is deleted by JUCE once it is dismissed, which the last argument of enterModalState
    // asks for. The callback runs before that deletion, so it may still read the text editor
    // through the raw pointer.
    auto* box = new juce::AlertWindow (text.title, text.message, juce::MessageBoxIconType::NoIcon, &browser);
    box->addTextEditor (text.editor, text.initial, text.label);
    box->addButton (text.confirm, 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<LibraryView> self (&browser);
    // Copied because `text` is a reference, often to a temporary of the caller, and is gone by the
    // time the dialog is answered.
    const auto editor = text.editor;
    box->enterModalState (true, juce::ModalCallbackFunction::create ([self, box, editor, confirmed] (int answer)
    {
        // 1 is the confirm button's return value and 0 is CANCEL's. The text may be empty here.
        // Each receiver decides what that means: moods and genres ignore it, a note is cleared,
        // and a crate gets a numbered name.
        if (answer == 1 && self != nullptr)
            confirmed (*self, box->getTextEditorContents (editor).trim());
    }), true);
}

// Changes nothing in the library. Beside the menu it returns the mood, genre and crate names in
// the order their ids were given out, and tagChosen needs exactly these lists to turn an id back
// into a name.
LibraryView::TagMenu LibraryView::buildTagMenu (const juce::File& file) const
{
    TagMenu built;
    const auto tags = library.tagsFor (file);

    juce::PopupMenu colours;
    for (int n = 1; n <= 8; ++n)
        colours.addColouredItem (kColours + n, look::Palette::tagColourName (n), look::Palette::tagColour (n), true,
                                 tags.colour == n);
    colours.addSeparator();
    colours.addItem (kColours, "NONE", true, tags.colour == 0);

    juce::PopupMenu energy;
    for (int n = 1; n <= 5; ++n)
        energy.addItem (kEnergies + n, juce::String (n) + "   " + energyText (n), true, tags.energy == n);
    energy.addSeparator();
    energy.addItem (kEnergies, "NONE", true, tags.energy == 0);

    built.moods = library.moods();
    juce::PopupMenu moods;
    for (int i = 0; i < built.moods.size(); ++i)
        moods.addItem (kMoodsFrom + i, built.moods[i], true, tags.moods.contains (built.moods[i], false));
    moods.addSeparator();
    moods.addItem (kNewMood, "NEW MOOD...");

    juce::PopupMenu crates;
    for (const auto& crate : library.crates)
        built.crates.add (crate.name);
    for (int i = 0; i < (int) library.crates.size(); ++i)
        crates.addItem (kCratesFrom + i, library.crates[(size_t) i].name, true, inCrate (library.crates[(size_t) i], file));
    crates.addSeparator();
    crates.addItem (kNewCrate, "NEW CRATE...");

    built.genres = library.genres();
    const auto own = ownGenre (library, file);
    // The user's genre goes before the file's own. The same value picks the ticked item and the
    // title of the submenu.
    const auto shown = tags.genre.isNotEmpty() ? tags.genre : own;
    juce::PopupMenu genres;
    for (int i = 0; i < juce::jmin (kMaxGenreItems, built.genres.size()); ++i)
        genres.addItem (kGenresFrom + i, built.genres[i].toUpperCase(), true, built.genres[i] == shown);
    genres.addSeparator();
    genres.addItem (kNewGenre, "NEW GENRE...");
    // Offered only while a genre of the user's is set, since there is otherwise nothing to take
    // back. The text says which genre would show afterwards.
    if (tags.genre.isNotEmpty())
        genres.addItem (kOwnGenre, "THE FILE'S OWN: " + (own.isNotEmpty() ? own.toUpperCase() : juce::String ("NONE")));

    auto& menu = built.menu;
    menu.addSectionHeader (nameOf (file));
    menu.addSubMenu ("COLOUR", colours);
    menu.addSubMenu ("ENERGY", energy);
    menu.addSubMenu ("MOODS", moods);
    menu.addSubMenu (shown.isNotEmpty() ? "GENRE: " + shown.toUpperCase() : juce::String ("GENRE"), genres);
    menu.addSubMenu ("CRATE", crates);
    menu.addItem (kNote, tags.note.isNotEmpty() ? "NOTE: " + tags.note : juce::String ("NOTE..."));
    // Kind 3 is the crate scope, as in runFilter, and tagChosen takes the track out of the crate
    // at scope.index.
    if (scope.kind == 3)
        menu.addItem (kOutOfCrate, "OUT OF THIS CRATE");
    menu.addSeparator();
    menu.addItem (kShow, "SHOW IN FILE MANAGER");
    return built;
}

void LibraryView::tagMenu (const juce::File& file)
{
    auto built = buildTagMenu (file);
    juce::Component::SafePointer<LibraryView> self (this);
    // The menu is answered later, when the browser may be gone or the library's lists may have
    // changed. The callback therefore holds a SafePointer and its own copies of the lists, so that
    // an id still means the name the user saw.
    built.menu.showMenuAsync ({}, [self, file, moods = built.moods, genres = built.genres, crates = built.crates] (int id)
    {
        if (self != nullptr)
            self->tagChosen (file, id, moods, genres, crates);
    });
}

// Turns one menu id into an edit. Tag choices change one field of a fresh copy and go through
// tagStep, and crate choices go through crateStep, so both can be undone. The items that need text
// only open a dialog, whose answer arrives later in one of the ...Typed methods.
void LibraryView::tagChosen (const juce::File& file, int id, const juce::StringArray& moods, const juce::StringArray& genres,
                             const juce::StringArray& crates)
{
    if (id == 0)
        return;
    auto tags = library.tagsFor (file);   // as they are now, not as the menu showed them
    if (id >= kColours && id <= kColours + 8)
    {
        tags.colour = id - kColours;
        tagStep (file, tags);
    }
    else if (id >= kEnergies && id <= kEnergies + 5)
    {
        tags.energy = id - kEnergies;
        tagStep (file, tags);
    }
    else if (id >= kMoodsFrom && id < kMoodsFrom + moods.size())
    {
        const auto& mood = moods[id - kMoodsFrom];
        // Choosing a mood toggles it: a ticked one is removed, any other is added.
        if (tags.moods.contains (mood, false))
            tags.moods.removeString (mood, false);
        else
            tags.moods.add (mood);
        tagStep (file, tags);
    }
    else if (id == kNewMood)
        askFor (*this, { "NEW MOOD", "One or two words, the way you would say it in the booth.", "mood", {}, "MOOD", "ADD" },
                [file] (LibraryView& v, const juce::String& text) { v.moodTyped (file, text); });
    else if (id >= kGenresFrom && id < kGenresFrom + genres.size())
    {
        tags.genre = genres[id - kGenresFrom];
        tagStep (file, tags);
    }
    else if (id == kNote)
        editNote (file);
    else if (id == kOutOfCrate)
        crateStep (scope.index, file, false);
    else if (id == kShow)
        showInFileManager (file);
    else if (id == kNewCrate)
        newCrate (file);
    else if (id == kNewGenre)
        askFor (*this, { "GENRE", "Your word for it (kept by VARGENTO, never written into the file).", "genre", {}, "GENRE", "KEEP" },
                [file] (LibraryView& v, const juce::String& text) { v.genreTyped (file, text); });
    else if (id == kOwnGenre)
    {
        // An empty genre means no word of the user's, so buildTagMenu falls back to the file's
        // own.
        tags.genre = {};
        tagStep (file, tags);
    }
    else if (id >= kCratesFrom && id - kCratesFrom < crates.size() && crateIndexOf (crates[id - kCratesFrom]) >= 0)
    {
        // the crate named in the menu, wherever it is now (another browser may have removed one above it)
        const int c = crateIndexOf (crates[id - kCratesFrom]);
        // Must be read before crateStep changes the crate, because it decides both the direction
        // of the step and the message after it.
        const bool there = inCrate (library.crates[(size_t) c], file);
        crateStep (c, file, ! there);
        // Only an addition is announced here, as crateStep reports a removal itself.
        if (! there && onSay)
            onSay (nameOf (file) + " is in " + library.crates[(size_t) c].name);
    }
    // Lets the rows follow the edit, which may have changed what the filter or the sort order
    // looks at. The dialogs return at once, so for them this runs before any answer.
    filter();
}

void LibraryView::editNote (const juce::File& file)
{
    // The dialog starts with the present note, so the user edits it rather than writing a new one.
    askFor (*this, { "NOTE", nameOf (file) + ": a few words to know it by (the bell, the 2nd drop, mix out at 5:20).", "note",
                     library.tagsFor (file).note, "NOTE", "KEEP" },
            [file] (LibraryView& v, const juce::String& text) { v.noteTyped (file, text); });
}

void LibraryView::newCrate (const juce::File& file)
{
    askFor (*this, { "NEW CRATE", "A name: a night, a place, a feeling.", "name", {}, "NAME", "MAKE" },
            [file] (LibraryView& v, const juce::String& text) { v.crateTyped (file, text); });
}

void LibraryView::moodTyped (const juce::File& file, const juce::String& typed)
{
    // Moods are kept in capitals, so "late night" and "Late Night" become one mood.
    const auto mood = typed.trim().toUpperCase();
    if (mood.isEmpty())
        return;
    library.addMood (mood);
    auto tags = library.tagsFor (file);
    // Typing a mood the track already has leaves it in place, unlike choosing it in the menu,
    // which would take it off.
    tags.moods.addIfNotAlreadyThere (mood, false);
    tagStep (file, tags);
}

void LibraryView::genreTyped (const juce::File& file, const juce::String& typed)
{
    // Keeps the case as typed, unlike a mood. The menu and the card turn it into capitals only for
    // display.
    const auto genre = typed.trim();
    if (genre.isEmpty())
        return;
    auto tags = library.tagsFor (file);
    tags.genre = genre;
    tagStep (file, tags);
    filter();
}

void LibraryView::noteTyped (const juce::File& file, const juce::String& typed)
{
    // Empty text is accepted, unlike for moods and genres: it is how a note is removed.
    auto tags = library.tagsFor (file);
    tags.note = typed.trim();
    tagStep (file, tags);
}

void LibraryView::crateTyped (const juce::File& file, const juce::String& typed)
{
    auto name = typed.toUpperCase().trim();
    // With three crates there already, an empty name becomes "CRATE 4".
    if (name.isEmpty())
        name = "CRATE " + juce::String ((int) library.crates.size() + 1);
    library.crates.push_back ({ name, {} });
    // A file with an empty path makes a crate without tracks.
    if (file.getFullPathName().isNotEmpty())
        library.crates.back().files.add (file.getFullPathName());
    library.saveCrates();
    library.changed();
    sideList.updateContent();
    if (onSay)
        onSay ("a new crate: " + name + ". Drag tracks onto it.");
}

void LibraryView::step (const juce::String& name, std::function<void()> undo, std::function<void()> redo)
{
    // Without a listener the edit itself still stands, but no undo step is recorded for it.
    if (onStep)
        onStep (name, std::move (undo), std::move (redo));
}

// Applies a whole set of tags and records the way back. Callers start from tagsFor and change a
// field, because whatever they pass replaces all the tags of the file.
void LibraryView::tagStep (const juce::File& file, const Tags& tags)
{
    // Has to be read before setTags, or undo would put back the new tags.
    const auto before = library.tagsFor (file);
    library.setTags (file, tags);
    juce::Component::SafePointer<LibraryView> self (this);
    // Builds the undo and the redo from one recipe, each holding its own copy of the tags. They
    // refresh the rows themselves, since they run long after the caller has returned.
    auto put = [self, file] (Tags t)
    {
        return [self, file, t]
        {
            if (self != nullptr)
            {
                self->library.setTags (file, t);
                self->filter();
            }
        };
    };
    step (nameOf (file), put (before), put (tags));
}

void LibraryView::putInCrate (int crate, const juce::String& path)
{
    // The index is not checked here; crateStep does that before it calls. A path already in the
    // crate is not added twice.
    library.crates[(size_t) crate].files.addIfNotAlreadyThere (path);
    library.saveCrates();
    library.changed();
}

void LibraryView::crateStep (int crate, const juce::File& file, bool in)
{
    if (! juce::isPositiveAndBelow (crate, (int) library.crates.size()))
        return;
    juce::Component::SafePointer<LibraryView> self (this);
    // Does not test `self`: it is called once right here, while the browser exists, and afterwards
    // only through `later`, which tests it first. The path is held by value for those later calls.
    auto apply = [self, crate, path = file.getFullPathName()] (bool into)
    {
        if (into)
            self->putInCrate (crate, path);
        else
            self->library.removeFromCrate (crate, juce::File (path));
    };
    apply (in);
    // Later the crate may be gone or the browser too: then the step does
    // nothing. The name tells a crate that moved up into the place of a
    // removed one from the crate the step was made for.
    auto later = [self, crate, apply, name = library.crates[(size_t) crate].name] (bool into)
    {
        return [self, crate, apply, into, name]
        {
            if (self == nullptr || ! juce::isPositiveAndBelow (crate, (int) self->library.crates.size())
                || self->library.crates[(size_t) crate].name != name)
                return;
            apply (into);
            self->filter();
        };
    };
    // Undo is the opposite direction of the same change, so adding a track is undone by removing
    // it.
    step ("crate", later (! in), later (in));
    if (! in && onSay)
        onSay (nameOf (file) + " out of " + library.crates[(size_t) crate].name + ".  Ctrl+Z puts it back");
}

void LibraryView::showInFileManager (const juce::File& file)
{
    // A track opens the folder it lies in, a folder opens itself. The result is a message for the
    // user, and an empty one means there is nothing to report.
    const auto problem = openInFileManager (file.isDirectory() ? file : file.getParentDirectory());
    if (problem.isNotEmpty() && onSay)
        onSay (problem);
}

} // namespace corandel::ui
