#include "browser/SearchIndex.h"

#include "look/Palette.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corandel::ui
{
namespace
{
// Natural order as the table sorts: case-insensitive, digits by value.
int natural (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b);
}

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

// Ranks from distinct texts: sorting the few distinct texts is far cheaper
// than sorting every row with the natural compare.
std::vector<int> naturalRanks (const std::vector<juce::String>& texts)
{
    std::vector<juce::String> distinct (texts);
    std::sort (distinct.begin(), distinct.end(),
               [] (const juce::String& a, const juce::String& b) { return a < b; });
    distinct.erase (std::unique (distinct.begin(), distinct.end()), distinct.end());
    std::stable_sort (distinct.begin(), distinct.end(),
                      [] (const juce::String& a, const juce::String& b) { return natural (a, b) < 0; });

    // equal in natural order (abc, ABC) share one rank
    std::vector<int> rankOfDistinct (distinct.size());
    for (size_t i = 0; i < distinct.size(); ++i)
        rankOfDistinct[i] = (i > 0 && natural (distinct[i - 1], distinct[i]) == 0)
                                ? rankOfDistinct[i - 1] : (int) i;

    std::vector<size_t> byExact (distinct.size());
    std::iota (byExact.begin(), byExact.end(), 0);
    std::sort (byExact.begin(), byExact.end(),
               [&] (size_t a, size_t b) { return distinct[a] < distinct[b]; });

    std::vector<int> ranks (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        auto it = std::lower_bound (byExact.begin(), byExact.end(), texts[i],
                                    [&] (size_t d, const juce::String& t) { return distinct[d] < t; });
        ranks[i] = rankOfDistinct[*it];
    }
    return ranks;
}

std::vector<int> exactRanks (const std::vector<juce::String>& texts)
{
    std::vector<juce::String> distinct (texts);
    std::sort (distinct.begin(), distinct.end());
    distinct.erase (std::unique (distinct.begin(), distinct.end()), distinct.end());
    std::vector<int> ranks (texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        ranks[i] = (int) (std::lower_bound (distinct.begin(), distinct.end(), texts[i]) - distinct.begin());
    return ranks;
}

std::weak_ptr<SearchIndex>& registryFor (const Library& library)
{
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
    if (! (bpm > 0))
        return -1;
    const double bar = std::floor ((bpm - 60.0) / 5.0);
    return (bar >= 0 && bar < kBars) ? (int) bar : -1;
}

juce::String SearchIndex::shownGenreOf (const Entry& e)
{
    return e.userGenre.isNotEmpty() ? e.userGenre : e.genre;
}

juce::String SearchIndex::haystackOf (const Entry& e)
{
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
    if (stale || builtChanges != library.changes || builtData != library.entries.data()
        || builtSize != library.entries.size())
        rebuild();
}

void SearchIndex::rebuild()
{
    const auto& entries = library.entries;
    const size_t n = entries.size();
    texts.clear();
    starts.assign (1, 0);
    starts.reserve (n + 1);
    paths.resize (n);
    hashes.resize (n);
    genres.resize (n);
    moodCount.clear();
    genreCount.clear();
    rankCache.clear();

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
    ++builds;
}

const std::vector<int>& SearchIndex::ranks (int column)
{
    auto found = rankCache.find (column);
    if (found != rankCache.end())
        return found->second;

    const auto& entries = library.entries;
    std::vector<int> result;
    if (column == 0)
    {
        // artist in natural order, then the exact artist text (so two
        // artists differing only in case are ordered, not equal), then title
        std::vector<juce::String> artists, titles;
        for (auto& e : entries)
        {
            artists.push_back (e.artist);
            titles.push_back (e.title);
        }
        const auto a = naturalRanks (artists), ax = exactRanks (artists), t = naturalRanks (titles);
        std::vector<size_t> order (entries.size());
        std::iota (order.begin(), order.end(), 0);
        auto key = [&] (size_t i) { return std::make_tuple (a[i], ax[i], t[i]); };
        std::sort (order.begin(), order.end(), [&] (size_t x, size_t y) { return key (x) < key (y); });
        result.resize (entries.size());
        for (size_t k = 0; k < order.size(); ++k)
            result[order[k]] = (k > 0 && key (order[k - 1]) == key (order[k])) ? result[order[k - 1]] : (int) k;
    }
    else
    {
        std::vector<juce::String> texts;
        for (auto& e : entries)
            texts.push_back (columnText (e, column));
        result = naturalRanks (texts);
    }
    return rankCache[column] = std::move (result);
}

} // namespace corandel::ui
