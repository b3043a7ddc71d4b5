#pragma once

#include "library/ImportRecords.h"

#include <map>
#include <mutex>

namespace corandel
{

// The process-wide copy of "imported.json": read from disk once, then the
// in-memory map is the truth and every merge rewrites the file from it.
struct Pending
{
    std::mutex lock;                              // held for every use below
    std::map<juce::String, ImportTrack> tracks;   // by full path, exact
    bool loaded = false;

    // Reads the overlay file once per run; the caller holds `lock`.
    void load();
    // Replaces the overlay file with `tracks`; the caller holds `lock`.
    bool save() const;
};

Pending& pending();

} // namespace corandel
