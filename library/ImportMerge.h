#pragma once

#include "library/ImportRecords.h"
#include "library/PathKeys.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace corandel
{

// An import's result with what the disk says about it, looked up on the
// import's own thread (Library::prepareImport): which tracks exist, which
// playlist entries name a track, which folder each track brings. The
// message thread then only merges (Library::mergeImport).
struct PreparedImport
{
    ImportResult result;   // its tracks moved into `present`

    // The tracks whose files exist, numbers sanitised, in the result's order.
    std::vector<ImportTrack> present;
    // `present` by path, in the tags map's (byte) order.
    std::vector<int> byPath;
    // Each present path's place in `byPath`.
    pathkeys::Map<int> placeOf;
    // The tempo of the last track with a grid, by its path in lower case.
    std::unordered_map<std::string, double, pathkeys::Hash, pathkeys::Equal> gridTempo;

    // A playlist with entries: the paths a crate may take (full paths of
    // tracks that exist), each once, in the playlist's order.
    struct Playlist
    {
        juce::String name;
        juce::StringArray paths;
        pathkeys::Map<int> indexOf;
    };
    std::vector<Playlist> playlists;

    // The folder each present track brings (an empty File for none).
    std::vector<juce::File> folderOf;
};

} // namespace corandel
