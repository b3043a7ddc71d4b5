#pragma once

#include "library/Library.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corandel::ui
{

// What the browsers derive from the library's entries once per library
// change (Library::changes), shared by every browser of one library: each
// row's lower-case search text, its full path (and a hash of it for crate
// membership), the mood and genre counts of the chip bars, and the sort
// ranks. The tempo is left out: the main window changes it in place, so the
// filter reads it live. Message thread only.
class SearchIndex
{
public:
    static constexpr int kBars = 25;

    // The one index of this library; made on first use, dropped with its
    // last browser.
    static std::shared_ptr<SearchIndex> of (const Library& library);

    explicit SearchIndex (const Library& library);

    // Rebuilds when the library changed since the last build.
    void update();

    int size() const { return (int) paths.size(); }
    std::string_view haystack (int row) const
    {
        return { texts.data() + starts[(size_t) row], starts[(size_t) row + 1] - starts[(size_t) row] };
    }
    const std::string& path (int row) const { return paths[(size_t) row]; }
    std::uint64_t pathHash (int row) const { return hashes[(size_t) row]; }
    const juce::String& shownGenre (int row) const { return genres[(size_t) row]; }

    // Ranks of rows in natural order for a text column (equal texts share a
    // rank), sorted again only when the column's texts changed. Column 0 is the default
    // order: artist, then the exact artist text, then title.
    const std::vector<int>& ranks (int column);
    // All rows in that column's order (ties in library order), so a filter
    // can take its rows in order without sorting them.
    const std::vector<int>& order (int column);

    // Chip counts over the whole library (texts compared exactly).
    const std::map<juce::String, int>& moodCounts() const { return moodCount; }
    const std::map<juce::String, int>& genreCounts() const { return genreCount; }
    // Library::genres() of the last build.
    const juce::StringArray& genreList() const { return genreOrder; }

    int builds = 0;   // how often the index was rebuilt (for tests)

    static std::uint64_t hashOf (std::string_view text);
    // The row's tempo bar 0..24, or -1 outside 60..185 BPM or without tempo.
    static int barOf (double bpm);
    static juce::String shownGenreOf (const Entry& e);
    // The row's search text without its tempo: the fields joined by spaces,
    // lower-cased. A search word holds no space, so it is found in the whole
    // text exactly when it is found here or in the rounded tempo.
    static juce::String haystackOf (const Entry& e);
    // The tempo as the search finds it: rounded, halves to the even neighbour.
    static std::string bpmText (double bpm);

private:
    void rebuild();

    const Library& library;
    bool stale = true;
    std::uint64_t builtChanges = 0;
    const Entry* builtData = nullptr;
    size_t builtSize = 0;

    std::string texts;
    std::vector<size_t> starts;
    std::vector<std::string> paths;
    std::vector<std::uint64_t> hashes;
    std::vector<juce::String> genres;
    std::map<juce::String, int> moodCount, genreCount;
    juce::StringArray genreOrder;
    struct Ranks
    {
        bool built = false;
        int checkedAt = -1;   // the index build its texts were last compared at
        std::vector<juce::String> first, second;   // the texts they were built from
        std::vector<int> ranks;
        std::vector<int> order;
    };
    std::map<int, Ranks> rankCache;
};

} // namespace corandel::ui
