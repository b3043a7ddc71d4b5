#pragma once

#include "library/ImportRecords.h"
#include "library/Library.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corandel::ui
{

// Import jobs, each on a thread of its own. A result goes back to the
// message thread through callAsync; with the message loop gone or quitting
// it is dropped. The destructor asks running jobs to stop and waits for them.
class ImportRuns
{
public:
    ImportRuns() = default;
    ~ImportRuns();

    // The job's result is prepared for its merge on the job's thread too;
    // once stopping, a result still being prepared is dropped.
    void start (std::function<ImportResult()> job, std::function<void (std::shared_ptr<PreparedImport>)> arrived);
    // Set once the owner goes: a job that can stop early asks it.
    const std::shared_ptr<std::atomic<bool>>& stopping() const { return stop; }
    int running() const;

private:
    struct Run
    {
        std::thread thread;
        std::atomic<bool> done { false };
    };

    void joinEnded();

    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>> (false);
    std::vector<std::unique_ptr<Run>> runs;

    JUCE_DECLARE_NON_COPYABLE (ImportRuns)
};

// Traktor's collection.nml saved last under Documents / Native Instruments /
// Traktor*, or an empty File.
juce::File foundTraktorCollection();
// Music / _Serato_ when it is a folder, or an empty File.
juce::File foundSeratoFolder();
// The IMPORT menu for what was found (empty Files: not found).
juce::PopupMenu importMenuFor (const juce::File& traktorCollection, const juce::File& seratoFolder);
// The status line after a merge, and after a failed import.
juce::String importSummaryText (const juce::String& source, const Library::ImportSummary& summary);
juce::String importFailureText (const ImportResult& result);

} // namespace corandel::ui
