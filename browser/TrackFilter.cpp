/*
 * Picks the library rows that pass the browser's scope, moods, genres, MATCH, search and tempo
 * bar, and puts them in the order of the chosen column. runFilter brings the search index up to
 * date first, because the tests and the text sorting read paths, search text and column orders
 * from it by entry number. Rows are such entry numbers throughout, gathered in library order and
 * then rearranged by sortRows. The tempo comparison is shared with the track card, so the list and
 * the card judge tempo alike.
 */
#include "browser/TrackFilter.h"

#include "browser/Camelot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace corandel::ui
{
namespace
{
// Splits at spaces and drops empty tokens, so "Deep  128" gives "deep" and "128", and blank text
// gives no words at all.
std::vector<std::string> searchWords (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text.toLowerCase(), " ", "");
    std::vector<std::string> words;
    for (auto& t : tokens)
        if (t.isNotEmpty())
            words.push_back (t.toStdString());
    return words;
}

bool holds (std::string_view hay, const std::string& word)
{
    // Searches by length, since a string_view need not end in a zero byte.
    return memmem (hay.data(), hay.size(), word.data(), word.size()) != nullptr;
}

bool containsAll (std::string_view hay, double bpm, const std::vector<std::string>& words)
{
    if (words.empty())
        return true;
    // A word may be found in the track's text or in its tempo, so "deep 128" can match with one
    // word in each. Every word has to be found in one of the two.
    const auto tempo = SearchIndex::bpmText (bpm);
    for (auto& w : words)
        if (! holds (hay, w) && ! holds (tempo, w))
            return false;
    return true;
}

// Crate membership by the rows' path hashes; a hash hit is confirmed on the
// exact path.
class CrateSet
{
public:
    explicit CrateSet (const juce::StringArray& files)
    {
        for (auto& f : files)
        {
            auto path = f.toStdString();
            auto h = SearchIndex::hashOf (path);
            paths.emplace (h, std::move (path));
        }
    }

    bool holds (std::uint64_t hash, const std::string& path) const
    {
        auto [from, to] = paths.equal_range (hash);
        for (auto it = from; it != to; ++it)
            if (it->second == path)
                return true;
        return false;
    }

private:
    std::unordered_multimap<std::uint64_t, std::string> paths;
};

// juce::File::isAChildOf at any depth, as a prefix test on the full path.
std::string folderPrefix (const juce::String& folder)
{
    auto prefix = juce::File (folder).getFullPathName().toStdString();
    // The closing slash keeps sibling folders apart: "/music/house/" does not take in
    // "/music/housemix/a.wav".
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    return prefix;
}

bool inFolder (const std::string& path, const std::string& prefix)
{
    return path.size() > prefix.size() && path.compare (0, prefix.size(), prefix) == 0;
}

bool hasEveryMood (const Entry& e, const juce::StringArray& picks)
{
    for (auto& m : picks)
        if (! e.moods.contains (m))
            return false;
    return true;
}

void sortRows (std::vector<int>& rows, const Library& library, SearchIndex& index, int column, bool forwards)
{
    const auto& entries = library.entries;
    auto byNumber = [&] (auto field)
    {
        auto less = [&] (int a, int b) { return field (entries[(size_t) a]) < field (entries[(size_t) b]); };
        if (forwards)
            std::stable_sort (rows.begin(), rows.end(), less);
        else
            std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b) { return less (b, a); });
    };

    switch (column)
    {
        case 2:  byNumber ([] (const Entry& e) { return e.colour; }); return;
        case 7:  byNumber ([] (const Entry& e) { return e.bpm; }); return;
        case 9:  byNumber ([] (const Entry& e) { return e.energy; }); return;
        case 12: byNumber ([] (const Entry& e) { return e.seconds; }); return;
        case 4: case 5: case 6: case 8: case 10: case 11: break;
        default: column = 0; break;
    }

    // text columns: walk the column's order and keep the passing rows
    const auto& order = index.order (column);
    const auto& rank = index.ranks (column);
    // One flag per library entry. Walking the ready-made order and keeping flagged rows avoids
    // comparing texts again for each filter run.
    std::vector<char> passed (entries.size(), 0);
    for (int r : rows)
        passed[(size_t) r] = 1;
    rows.clear();
    if (forwards)
    {
        for (int r : order)
            if (passed[(size_t) r])
                rows.push_back (r);
        return;
    }
    // backwards by rank; rows of one rank stay in library order
    for (size_t end = order.size(); end > 0;)
    {
        // Finds the run of equal rank that ends at `end` and copies it front to back. With order
        // 4, 1, 3, 0, where 1 and 3 share a rank, the result is 0, 1, 3, 4.
        size_t start = end - 1;
        while (start > 0 && rank[(size_t) order[start - 1]] == rank[(size_t) order[end - 1]])
            --start;
        for (size_t k = start; k < end; ++k)
            if (passed[(size_t) order[k]])
                rows.push_back (order[k]);
        end = start;
    }
}
} // namespace

juce::String differenceText (double percent)
{
    // Only the plus has to be added, as a negative number brings its own sign.
    return (percent >= 0 ? "+" : "") + juce::String (percent, 1) + "%";
}

double tempoDifference (double refBpm, double bpm)
{
    // 1000 stands for no usable tempo and lies far outside the limits the callers test against.
    double best = 1000.0;
    if (! (refBpm > 0) || ! (bpm > 0))
        return best;
    // Also tries the track at half and double tempo and keeps the smallest difference. A track of
    // 70 against a deck of 140 gives +100 % as it is, but 0 at double.
    for (double m : { 1.0, 0.5, 2.0 })
    {
        const double d = (refBpm / (bpm * m) - 1.0) * 100.0;
        if (std::abs (d) < std::abs (best))
            best = d;
    }
    return best;
}

bool matches (const Entry& e, double refBpm, const juce::String& refCamelot)
{
    // An unknown reference key or tempo puts no limit on the track. With a known reference tempo,
    // a track without a tempo fails.
    const bool keyOk = refCamelot.isEmpty() || relation (e.camelot, refCamelot).isNotEmpty();
    if (! keyOk)
        return false;
    if (refBpm <= 0)
        return true;
    if (e.bpm <= 0)
        return false;
    return std::abs (tempoDifference (refBpm, e.bpm)) <= 6.0;
}

FilterResult runFilter (const Library& library, SearchIndex& index, const FilterQuery& q)
{
    index.update();
    const auto& entries = library.entries;
    const auto words = searchWords (q.search);

    std::string prefix;
    // An index out of range or an empty folder name leaves the prefix empty, and then no folder
    // limit applies. The crate below works the same way through its null pointer.
    if (q.scopeKind == 1 && juce::isPositiveAndBelow (q.scopeIndex, library.folders.size())
        && library.folders[q.scopeIndex].isNotEmpty())
        prefix = folderPrefix (library.folders[q.scopeIndex]);

    std::unique_ptr<CrateSet> crate;
    if (q.scopeKind == 3 && juce::isPositiveAndBelow (q.scopeIndex, (int) library.crates.size()))
        crate = std::make_unique<CrateSet> (library.crates[(size_t) q.scopeIndex].files);

    const bool matchOn = q.match && q.refDeck >= 0;

    FilterResult result;
    result.rows.reserve (entries.size());
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& e = entries[(size_t) i];
        if (! prefix.empty() && ! inFolder (index.path (i), prefix))
            continue;
        if (crate != nullptr && ! crate->holds (index.pathHash (i), index.path (i)))
            continue;
        if (! hasEveryMood (e, q.moodPicks))
            continue;
        if (! q.genrePicks.isEmpty() && ! q.genrePicks.contains (index.shownGenre (i)))
            continue;
        if (matchOn && ! matches (e, q.refBpm, q.refCamelot))
            continue;
        if (! containsAll (index.haystack (i), e.bpm, words))
            continue;
        // Counted after all the other tests but before the bar pick, so that the other bars keep
        // their counts while one is picked. A track with a negative bar is not counted, and any
        // pick leaves it out.
        const int bar = SearchIndex::barOf (e.bpm);
        if (bar >= 0)
            ++result.counts[(size_t) bar];
        if (q.barPick >= 0 && bar != q.barPick)
            continue;
        result.rows.push_back (i);
    }

    sortRows (result.rows, library, index, q.sortColumn, q.sortForwards);
    return result;
}

} // namespace corandel::ui
