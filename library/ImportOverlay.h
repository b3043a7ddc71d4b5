#pragma once

#include "library/ImportRecords.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace corandel
{

// The process-wide copy of "imported.json": read from disk once, then the
// in-memory map is the truth and every merge rewrites the file from it.
// Neither reading nor writing the file holds `lock`, so a loader wanting
// one track's record never waits for the disk behind a big merge.
struct Pending
{
    std::mutex lock;                              // held for every use of the two below
    std::map<juce::String, ImportTrack> tracks;   // by full path, exact
    bool loaded = false;

    // The file's content at one moment; `sequence` orders the snapshots.
    struct Snapshot
    {
        juce::String text;
        juce::uint64 sequence = 0;
    };

    // Reads the overlay file once per run; the caller does not hold `lock`.
    void load();
    // An import's records are on their way into `tracks`: readers wait (in
    // waitForMerges) until mergeDone says they are there. Both take `lock`.
    void mergeStarted();
    void mergeDone();
    // With `lock` held through `hold`: waits until no merge is on its way.
    void waitForMerges (std::unique_lock<std::mutex>& hold);
    // `tracks` as the file's text; the caller holds `lock`.
    Snapshot snapshot();
    // Replaces the overlay file with a snapshot unless a later one was
    // written already; the caller does not hold `lock`.
    bool write (const Snapshot& snapshot);

private:
    std::mutex reading, writing;
    std::condition_variable merged;
    int mergesOnTheirWay = 0;   // under `lock`
    juce::uint64 taken = 0;     // under `lock`
    juce::uint64 written = 0;   // under `writing`
};

Pending& pending();

} // namespace corandel
