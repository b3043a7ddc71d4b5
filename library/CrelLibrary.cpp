// The library object: its folders, construction and shutdown, the scanner's
// restart and the installation of analysis results.

#include "library/Library.h"

#include "library/FileWriter.h"
#include "library/Folders.h"
#include "library/TagsFile.h"

#include <unordered_map>
#include <unordered_set>

namespace corandel
{
namespace
{
    constexpr int kScanStopMs = 3000;
    constexpr int kAnalyserStopMs = 5000;
    constexpr int kLoaderStopMs = 5000;

    // A worker that did not end within its wait keeps running on its own:
    // killing it could leave a lock held, so its object is left alive for
    // it (it touches nothing of the library).
    template <typename Worker>
    void retire (std::unique_ptr<Worker>& worker)
    {
        if (worker == nullptr)
            return;
        if (worker->isThreadRunning())
            worker.release();
        else
            worker.reset();
    }
}

juce::String Library::folderRefusal (const juce::String& path)
{
    // The folders setting keeps one folder a line: a line break would split
    // one folder into two, the second one any path at all.
    for (auto c : path)
        if (c < 0x20 || c == 0x7f)
            return "a folder name with a line break or a control character can't be a library folder";
    if (! juce::File::isAbsolutePath (path))
        return "not a full folder path: " + path;
    const juce::File folder (path);
    if (folder.getFullPathName() == "/")
        return "the whole disk (/) can't be a library folder; add your music folders instead";
    if (isSystemFolder (folder))
        return path + " is a system folder, not a library folder";
    return {};
}

juce::File Library::libraryFolder()
{
    return appSupportFolder().getChildFile ("Library");
}

Library::Library()
    : loader (std::make_unique<juce::ThreadPool> (2)),
      alive (std::make_shared<std::atomic<bool>> (true)),
      writer (FileWriter::shared())
{
    readTagsFile();
    readCratesFile();
    analyser = std::make_unique<Analyser> (*this, alive);
    analyser->startThread (juce::Thread::Priority::low);
}

Library::~Library()
{
    finishImportWrites();
    flushWrites();   // what the user tagged and cued last reaches the disk
    alive->store (false);
    closing = true;
    analyser->cancel = true;

    if (scanner != nullptr)
        scanner->signalThreadShouldExit();
    for (auto& stray : strayScanners)
        stray->signalThreadShouldExit();
    analyser->signalThreadShouldExit();
    analyser->notify();

    if (scanner != nullptr)
        scanner->waitForThreadToExit (kScanStopMs);
    analyser->waitForThreadToExit (kAnalyserStopMs);

    const bool loadsEnded = loader->removeAllJobs (true, kLoaderStopMs);

    alive.reset();
    retire (analyser);
    retire (scanner);
    for (auto& stray : strayScanners)
        retire (stray);
    if (loadsEnded)
        loader.reset();
    else
        loader.release();
}

void Library::setFolders (const juce::StringArray& list)
{
    refusedFolders.clear();
    juce::StringArray accepted;
    for (const auto& path : list)
    {
        const auto refusal = folderRefusal (path);
        if (refusal.isEmpty())
            accepted.add (path);
        else
            refusedFolders.add (refusal);
    }
    folders = accepted;

    stopScanner (kScanStopMs);
    scanning = true;
    scanner = std::make_unique<Scanner> (*this, folders, alive);
    scanner->startThread (juce::Thread::Priority::background);
}

void Library::stopScanner (int waitMs)
{
    strayScanners.erase (std::remove_if (strayScanners.begin(), strayScanners.end(),
                                         [] (const auto& s) { return ! s->isThreadRunning(); }),
                         strayScanners.end());
    if (scanner == nullptr)
        return;
    scanner->signalThreadShouldExit();
    if (scanner->waitForThreadToExit (waitMs))
        scanner.reset();
    else
        strayScanners.push_back (std::move (scanner));   // posts nothing: it was asked to exit
}

void Library::changed()
{
    ++changes;
    if (onChange)
        onChange();
}

void Library::coversWritten (const juce::Array<juce::File>& files)
{
    std::unordered_set<juce::String> paths;
    for (const auto& file : files)
        paths.insert (file.getFullPathName().toLowerCase());
    bool any = false;
    for (auto& entry : entries)
        if (! entry.hasArt && paths.count (entry.file.getFullPathName().toLowerCase()) > 0)
            entry.hasArt = any = true;
    if (any)
        changed();
}

void Library::analysedOne (const juce::File& file, const Analysis& analysis, double seconds)
{
    const auto path = file.getFullPathName();
    for (auto& entry : entries)
    {
        if (! entry.file.getFullPathName().equalsIgnoreCase (path))
            continue;
        entry.bpm = analysis.bpm;
        entry.key = analysis.key;
        entry.camelot = analysis.camelot;
        entry.seconds = seconds;
        entry.analysed = true;
    }
    {
        const juce::ScopedLock hold (analyser->lock);
        toAnalyse = juce::jmax (0, analyser->queue.size());
    }
    changed();
}

} // namespace corandel
