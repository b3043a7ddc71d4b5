// The IMPORT menu and import runs: another DJ program's collection is read
// on a thread of its own and merged on the message thread.

#include "browser/ImportRuns.h"

#include "browser/LibraryView.h"
#include "library/Folders.h"
#include "library/ImportMerge.h"
#include "library/importers/Importers.h"

#include <algorithm>

namespace corandel::ui
{
namespace
{
// Numbering starts at 1 because a PopupMenu answers 0 when it is dismissed; importChosen lets that
// 0 fall into its default case.
enum ImportItem { rekordboxChosen = 1, traktorFound, traktorChosen, seratoFound, seratoChosen };
} // namespace

// The flag has to be set before the first join: a job sees it only while it still runs, and
// without it each join would last as long as the whole import. Arrivals already posted to the
// message thread can still come after this, which is why runImport's callback holds a SafePointer.
ImportRuns::~ImportRuns()
{
    stop->store (true);
    for (auto& run : runs)
        if (run->thread.joinable())
            run->thread.join();
}

// Ended runs stay in the vector until the next start, so the size of runs is not the answer; only
// those whose done flag is still false count.
int ImportRuns::running() const
{
    return (int) std::count_if (runs.begin(), runs.end(), [] (const auto& r) { return ! r->done.load(); });
}

// Joins only runs whose done flag is set. As that is the last thing a thread does, the join
// returns almost at once and does not hold up the caller.
void ImportRuns::joinEnded()
{
    for (auto i = runs.begin(); i != runs.end();)
    {
        if ((*i)->done.load())
        {
            (*i)->thread.join();
            // erase hands back the run after the erased one, so i moves on by itself here and is
            // incremented only in the other branch.
            i = runs.erase (i);
        }
        else
            ++i;
    }
}

// Runs the job and its preparation on a new thread, then posts arrived to the message thread. The
// thread keeps a plain pointer to its Run: the Run lives on the heap, so moving its unique_ptr
// into the vector does not move it, and it is destroyed only after a join. The stop flag is shared
// by copy, so the thread needs nothing of the ImportRuns object itself.
void ImportRuns::start (std::function<ImportResult()> job, std::function<void (std::shared_ptr<PreparedImport>)> arrived)
{
    joinEnded();
    auto run = std::make_unique<Run>();
    auto* self = run.get();
    run->thread = std::thread ([self, stop = stop, job = std::move (job), arrived = std::move (arrived)]() mutable
    {
        // An exception leaving the thread would end the program: an import
        // that ran out of memory says so and imports nothing.
        try
        {
            // Stays null unless preparation or the catch below fills it; a null result is not
            // posted.
            std::shared_ptr<PreparedImport> prepared;
            try
            {
                // The disk is asked here, not on the message thread.
                prepared = Library::prepareImport (job(), [stop] { return stop->load(); });
            }
            catch (const std::exception&)
            {
                prepared = std::make_shared<PreparedImport>();
                prepared->result.error = "not enough memory to read this file";
            }
            // Asked without creating one, so that a thread ending during shutdown does not bring a
            // new MessageManager to life.
            auto* messages = juce::MessageManager::getInstanceWithoutCreating();
            if (prepared != nullptr && messages != nullptr && ! messages->hasStopMessageBeenSent())
                juce::MessageManager::callAsync ([prepared, arrived = std::move (arrived)] { arrived (prepared); });
        }
        catch (...)
        {
        }
        // Reached after a caught exception as well; otherwise running() would count this run for
        // good and joinEnded would never collect it. Nothing may touch self after this line.
        self->done = true;
    });
    runs.push_back (std::move (run));
}

juce::File foundTraktorCollection()
{
    const auto ni = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Native Instruments");
    if (! ni.isDirectory())
        return {};
    auto versions = ni.findChildFiles (juce::File::findDirectories, false, "Traktor*");
    // Directory listings come in no fixed order. Sorting first makes a tie repeatable: with two
    // equal times the strict comparison below keeps the first name.
    versions.sort();
    juce::File best;
    juce::int64 bestTime = 0;
    for (const auto& version : versions)
    {
        const auto nml = version.getChildFile ("collection.nml");
        if (! nml.existsAsFile())
            continue;
        const auto time = nml.getLastModificationTime().toMilliseconds();
        // The test for an empty best lets the first collection in even when its time reads as 0,
        // which is not greater than the starting bestTime.
        if (best == juce::File() || time > bestTime)
        {
            best = nml;
            bestTime = time;
        }
    }
    return best;
}

juce::File foundSeratoFolder()
{
    const auto folder = musicFolder().getChildFile ("_Serato_");
    return folder.isDirectory() ? folder : juce::File();
}

// The two "found" items appear only for paths that exist, while the three "choose" items are there
// in any case, so an import stays possible when nothing was found.
juce::PopupMenu importMenuFor (const juce::File& traktor, const juce::File& serato)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("IMPORT  (nothing in the other app changes)");
    menu.addItem (rekordboxChosen, "REKORDBOX  -  its XML (in rekordbox: File > Export Collection in xml format)...");
    if (traktor.existsAsFile())
        menu.addItem (traktorFound, "TRAKTOR  -  " + traktor.getParentDirectory().getFileName() + " / collection.nml");
    menu.addItem (traktorChosen, "TRAKTOR  -  choose a collection.nml...");
    if (serato.isDirectory())
        menu.addItem (seratoFound, "SERATO  -  Music / _Serato_");
    menu.addItem (seratoChosen, "SERATO  -  choose a _Serato_ folder (on a drive)...");
    return menu;
}

// The first four counts are printed even at 0, the others only above it. With 2 missing and 0
// dropped, the text gains "  (2 not on this computer)" and no word about left out tracks.
juce::String importSummaryText (const juce::String& source, const Library::ImportSummary& s)
{
    auto text = "IMPORT " + source + ": " + juce::String (s.tracks) + " tracks, " + juce::String (s.crates) + " crates, "
                + juce::String (s.hotCues) + " hot cues, " + juce::String (s.grids) + " grids";
    if (s.tagged > 0)
        text << ", " << s.tagged << " colours / notes";
    if (s.missing > 0)
        text << "  (" << s.missing << " not on this computer)";
    if (s.dropped > 0)
        text << "  (" << s.dropped << " left out: no file path)";
    if (! s.newFolders.isEmpty())
        text << ".  New folders: " << s.newFolders.joinIntoString (", ");
    return text;
}

juce::String importFailureText (const ImportResult& result)
{
    return "IMPORT " + result.source + ": " + result.error;
}

// The found paths are copied into the callback, so the choice acts on what the menu showed,
// without a second search. The menu answers later, when the view may be gone, hence the
// SafePointer.
void LibraryView::importMenu()
{
    const auto traktor = foundTraktorCollection();
    const auto serato = foundSeratoFolder();
    juce::Component::SafePointer<LibraryView> self (this);
    importMenuFor (traktor, serato).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&importButton),
                                                   [self, traktor, serato] (int id)
    {
        if (self != nullptr)
            self->importChosen (id, traktor, serato);
    });
}

// Turns a menu id into a reader bound to a file: a found path goes straight to runImport, a choice
// goes there once the user has picked. The references end with this call, so the jobs capture
// copies.
void LibraryView::importChosen (int id, const juce::File& traktor, const juce::File& seratoFolder)
{
    using Importer = std::function<ImportResult (const juce::File&)>;
    juce::Component::SafePointer<LibraryView> self (this);
    // this serves only the immediate call of chooseThen; the answer comes later and goes through
    // self. An empty File, meaning nothing was picked, starts no import.
    auto choose = [this, self] (const juce::String& title, const juce::String& pattern, bool folders, Importer importer)
    {
        chooseThen (title, pattern, folders, juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                    [self, importer] (const juce::File& chosen)
        {
            if (self != nullptr && chosen != juce::File())
                self->runImport ([importer, chosen] { return importer (chosen); });
        });
    };
    // Every reader stops between tracks once the browser goes, so that
    // quitting never waits for a long import.
    using Reader = ImportResult (*) (const juce::File&, const std::function<bool()>&);
    // Binds a reader to the stop flag and leaves an Importer that takes just the file. The
    // shared_ptr is captured by value, so the flag lives as long as the reader that asks it.
    auto untilStopped = [stop = imports->stopping()] (Reader read) -> Importer
    {
        return [stop, read] (const juce::File& file) { return read (file, [stop] { return stop->load(); }); };
    };
    const auto rekordbox = untilStopped (&importer::rekordboxXml);
    const auto traktorNml = untilStopped (&importer::traktorNml);
    const auto serato = untilStopped (&importer::serato);
    switch (id)
    {
        case rekordboxChosen: choose ("rekordbox's XML", "*.xml", false, rekordbox); break;
        case traktorFound:    runImport ([traktorNml, traktor] { return traktorNml (traktor); }); break;
        case traktorChosen:   choose ("Traktor's collection.nml", "*.nml", false, traktorNml); break;
        case seratoFound:     runImport ([serato, folder = seratoFolder] { return serato (folder); }); break;
        case seratoChosen:    choose ("A _Serato_ folder", {}, true, serato); break;
        default: break;
    }
}

// Reports the start, runs the job on its own thread and merges the outcome back on the message
// thread. A result with an error is reported and leaves the library untouched.
void LibraryView::runImport (std::function<ImportResult()> job)
{
    if (onSay)
        onSay ("IMPORT: reading ...");
    juce::Component::SafePointer<LibraryView> self (this);
    imports->start (std::move (job), [self] (std::shared_ptr<PreparedImport> prepared)
    {
        if (self == nullptr)
            return;   // the browser went while the import ran: nothing changes
        const auto& result = prepared->result;
        if (result.error.isNotEmpty())
        {
            if (self->onSay)
                self->onSay (importFailureText (result));
            return;
        }
        const auto summary = self->library.mergeImport (prepared);
        // Merging and the callbacks below run code that could take this view away, so self is
        // asked again after each of them before it is used.
        if (self == nullptr)
            return;
        if (! summary.newFolders.isEmpty() && self->onFoldersChanged)
            self->onFoldersChanged();
        if (self != nullptr && self->onSay)
            self->onSay (importSummaryText (result.source, summary));
        if (self != nullptr)
            self->refreshList();
    });
}

} // namespace corandel::ui
