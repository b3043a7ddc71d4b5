/*
 * Turns the library's entries into search texts, path hashes, chip counts and sort ranks, and
 * keeps them until the library changes. SearchIndex::of gives every caller for one library the
 * same index while somebody still holds it. update() compares the library with what was last built
 * and rebuilds on a difference, and each rebuild raises builds. ranks() uses that number to tell
 * whether a column was checked since, and sorts again only if its texts changed; order() reads
 * what ranks() stored. update() has to run before rows or ranks are read, since no reader calls
 * it.
 */
#include "browser/SearchIndex.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace corandel::ui
{
namespace
{
// Natural order as the table sorts: case-insensitive, digits by value.
int natural (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b);
}

// A column without a case gives empty text for every row, so all rows tie and keep the library's
// order. Column 0 never gets here: ranks() takes artist and title for it directly.
juce::String columnText (const Entry& e, int column)
{
    switch (column)
    {
        case 4:  return e.title;
        case 5:  return e.artist;
        case 6:  return SearchIndex::shownGenreOf (e);
        case 8:  return e.camelot;
        case 10: return e.moods.joinIntoString (" ");
        case 11: return e.note;
        default: return {};
    }
}

// Each distinct text once, and which one every row holds. Exact compares
// go through UTF-8 bytes, whose order is the code points' order.
struct Distinct
{
    explicit Distinct (const std::vector<juce::String>& texts)
    {
        std::unordered_map<std::string, int> seen;
        of.reserve (texts.size());
        for (auto& t : texts)
        {
            // try_emplace stores the next place in list only for a new text: abc, ABC, abc gives
            // list {abc, ABC} and of {0, 1, 0}.
            auto [it, fresh] = seen.try_emplace (t.toStdString(), (int) list.size());
            if (fresh)
                list.push_back (t);
            of.push_back (it->second);
        }
    }
    std::vector<juce::String> list;
    std::vector<int> of;
};

// Ranks in natural order from the distinct texts: sorting the few distinct
// texts is far cheaper than sorting every row with the natural compare.
// Texts equal in natural order (abc, ABC) share one rank.
std::vector<int> naturalRanks (const std::vector<juce::String>& texts)
{
    const Distinct d (texts);
    std::vector<int> order (d.list.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&] (int a, int b) { return natural (d.list[(size_t) a], d.list[(size_t) b]) < 0; });

    // A text that ties with the one before it takes over that rank, any other gets its own
    // position: abc, ABC, abd become 0, 0, 2. Ranks may skip numbers; only their order and
    // equality count.
    std::vector<int> rankOf (d.list.size());
    for (size_t i = 0; i < order.size(); ++i)
        rankOf[(size_t) order[i]] = (i > 0 && natural (d.list[(size_t) order[i - 1]], d.list[(size_t) order[i]]) == 0)
                                        ? rankOf[(size_t) order[i - 1]] : (int) i;
    std::vector<int> ranks (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOf[(size_t) d.of[i]];
    return ranks;
}

// The distinct texts differ in their bytes, so no two share a rank here. Equal ranks therefore
// mean the very same text, which is how defaultRanks tells where one artist's rows end.
std::vector<int> exactRanks (const std::vector<juce::String>& texts)
{
    const Distinct d (texts);
    std::vector<std::string> bytes;
    for (auto& t : d.list)
        bytes.push_back (t.toStdString());
    std::vector<int> order (bytes.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&] (int a, int b) { return bytes[(size_t) a] < bytes[(size_t) b]; });
    std::vector<int> rankOf (bytes.size());
    for (size_t i = 0; i < order.size(); ++i)
        rankOf[(size_t) order[i]] = (int) i;
    std::vector<int> ranks (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = rankOf[(size_t) d.of[i]];
    return ranks;
}

// Artist in natural order, then the exact artist text (so two artists that
// differ only in case are ordered, not equal), then title in natural order.
// Titles are compared only within one artist's rows.
std::vector<int> defaultRanks (const std::vector<juce::String>& artists, const std::vector<juce::String>& titles)
{
    const auto a = naturalRanks (artists), ax = exactRanks (artists);
    std::vector<int> order (artists.size());
    std::iota (order.begin(), order.end(), 0);
    // The row number as last key leaves no ties, so rows of one artist start out in library order
    // although std::sort is not stable.
    std::sort (order.begin(), order.end(), [&] (int x, int y)
    {
        return std::tie (a[(size_t) x], ax[(size_t) x], x) < std::tie (a[(size_t) y], ax[(size_t) y], y);
    });

    std::vector<int> ranks (artists.size());
    for (size_t from = 0; from < order.size();)
    {
        size_t to = from + 1;
        while (to < order.size() && ax[(size_t) order[to]] == ax[(size_t) order[from]])
            ++to;
        auto group = order.begin();
        std::stable_sort (group + (long) from, group + (long) to,
                          [&] (int x, int y) { return natural (titles[(size_t) x], titles[(size_t) y]) < 0; });
        for (size_t k = from; k < to; ++k)
        {
            // Only neighbours need comparing, as the group is sorted by now. One artist with
            // titles T2, T10, T2 in rows 0, 1, 2 is ordered 0, 2, 1 and gets ranks 0, 2, 0.
            const bool tie = k > from && natural (titles[(size_t) order[k - 1]], titles[(size_t) order[k]]) == 0;
            ranks[(size_t) order[k]] = tie ? ranks[(size_t) order[k - 1]] : (int) k;
        }
        from = to;
    }
    return ranks;
}

std::weak_ptr<SearchIndex>& registryFor (const Library& library)
{
    // Weak pointers, so the registry keeps no index alive; slots whose index is gone are erased on
    // the next call. The returned reference stays good because map nodes do not move when others
    // come or go.
    static std::map<const Library*, std::weak_ptr<SearchIndex>> registry;
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase (it) : std::next (it);
    return registry[&library];
}
} // namespace

std::shared_ptr<SearchIndex> SearchIndex::of (const Library& library)
{
    auto& slot = registryFor (library);
    if (auto shared = slot.lock())
        return shared;
    auto made = std::make_shared<SearchIndex> (library);
    slot = made;
    return made;
}

SearchIndex::SearchIndex (const Library& lib) : library (lib) {}

std::uint64_t SearchIndex::hashOf (std::string_view text)
{
    std::uint64_t h = 1469598103934665603ull;   // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

int SearchIndex::barOf (double bpm)
{
    // Written as a negation so that NaN, which fails every comparison, also ends as -1.
    if (! (bpm > 0))
        return -1;
    const double bar = std::floor ((bpm - 60.0) / 5.0);
    // The range is checked on the double, before the cast, so a huge tempo cannot overflow the
    // int. 128 BPM gives 13.6 and so bar 13; 185 gives 25 and so -1.
    return (bar >= 0 && bar < kBars) ? (int) bar : -1;
}

juce::String SearchIndex::shownGenreOf (const Entry& e)
{
    return e.userGenre.isNotEmpty() ? e.userGenre : e.genre;
}

juce::String SearchIndex::haystackOf (const Entry& e)
{
    // The colour is clamped so that a stored value outside 0..8 still asks for a name within that
    // range.
    juce::StringArray parts { e.title, e.artist, shownGenreOf (e), e.album, e.year, e.label,
                              e.key, e.camelot,
                              e.moods.joinIntoString (" "), e.note,
                              look::Palette::tagColourName (std::clamp (e.colour, 0, 8)) };
    return parts.joinIntoString (" ").toLowerCase();
}

std::string SearchIndex::bpmText (double bpm)
{
    // nearbyint rounds halves to even in the default rounding mode
    return std::to_string ((long long) std::nearbyint (bpm));
}

void SearchIndex::update()
{
    // The data pointer and size also catch entries that were reallocated or resized without a new
    // change count. An entry edited in place without one goes unnoticed.
    if (stale || builtChanges != library.changes || builtData != library.entries.data()
        || builtSize != library.entries.size())
        rebuild();
}

void SearchIndex::rebuild()
{
    const auto& entries = library.entries;
    const size_t n = entries.size();
    texts.clear();
    // starts holds one offset more than there are rows: row i spans starts[i] to starts[i + 1].
    // The texts lie end to end without a separator, so only these offsets keep a search from
    // running into the next row.
    starts.assign (1, 0);
    starts.reserve (n + 1);
    paths.resize (n);
    hashes.resize (n);
    genres.resize (n);
    moodCount.clear();
    genreCount.clear();

    for (size_t i = 0; i < n; ++i)
    {
        const auto& e = entries[i];
        texts += haystackOf (e).toStdString();
        starts.push_back (texts.size());
        paths[i] = e.file.getFullPathName().toStdString();
        hashes[i] = hashOf (paths[i]);
        genres[i] = shownGenreOf (e);
        if (genres[i].isNotEmpty())
            ++genreCount[genres[i]];
        for (auto& mood : e.moods)
            ++moodCount[mood];
    }
    genreOrder = library.genres();

    stale = false;
    builtChanges = library.changes;
    builtData = entries.data();
    builtSize = n;
    // Makes every cached column compare its texts again on the next ranks() call; the cached
    // orders themselves are kept.
    ++builds;
}

const std::vector<int>& SearchIndex::ranks (int column)
{
    auto& slot = rankCache[column];
    if (slot.built && slot.checkedAt == builds)
        return slot.ranks;
    // Set before the texts are compared, so a column found unchanged is not compared again until
    // the next rebuild.
    slot.checkedAt = builds;

    std::vector<juce::String> first, second;
    for (auto& e : library.entries)
    {
        if (column == 0)
        {
            first.push_back (e.artist);
            second.push_back (e.title);
        }
        else
        {
            first.push_back (columnText (e, column));
        }
    }
    // a change that left this column's texts alone (an analysed file, a
    // tag) keeps its order: checking is far cheaper than sorting again
    if (slot.built && slot.first == first && slot.second == second)
        return slot.ranks;

    slot.ranks = column == 0 ? defaultRanks (first, second) : naturalRanks (first);
    slot.order.resize (slot.ranks.size());
    std::iota (slot.order.begin(), slot.order.end(), 0);
    // Stable, so rows of equal rank stay in library order.
    std::stable_sort (slot.order.begin(), slot.order.end(),
                      [&] (int a, int b) { return slot.ranks[(size_t) a] < slot.ranks[(size_t) b]; });
    slot.first = std::move (first);
    slot.second = std::move (second);
    slot.built = true;
    return slot.ranks;
}

const std::vector<int>& SearchIndex::order (int column)
{
    // Called for its effect: it brings the cached order up to date along with the ranks.
    ranks (column);
    return rankCache[column].order;
}

} // namespace corandel::ui
