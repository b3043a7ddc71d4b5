#pragma once

#include "browser/SearchIndex.h"

#include <array>
#include <vector>

namespace corandel::ui
{

// Everything the table's rows depend on besides the library.
struct FilterQuery
{
    juce::String search;
    int scopeKind = 0;   // 0 ALL MUSIC, 1 a folder, 2 the CRATES header, 3 a crate
    int scopeIndex = 0;
    juce::StringArray moodPicks, genrePicks;
    bool match = false;
    int refDeck = -1;
    double refBpm = 0;
    juce::String refCamelot;
    int barPick = -1;
    int sortColumn = 0;
    bool sortForwards = true;
};

struct FilterResult
{
    std::vector<int> rows;                        // indices into Library::entries, in order
    std::array<int, SearchIndex::kBars> counts {};  // tempo histogram before the bar pick
};

// The smallest tempo difference in percent of a track against the reference
// over the factors 1, 0.5 and 2 (the first one wins a tie); 1000 when either
// has no tempo.
double tempoDifference (double refBpm, double bpm);
// A difference as the table and the card show it: "+1.6%", "-3.5%".
juce::String differenceText (double percent);

// Does the row pass MATCH against the reference (key mixes, tempo within 6 %)?
bool matches (const Entry& e, double refBpm, const juce::String& refCamelot);

// The rows that pass, sorted (stable), with the histogram counts.
FilterResult runFilter (const Library& library, SearchIndex& index, const FilterQuery& query);

} // namespace corandel::ui
