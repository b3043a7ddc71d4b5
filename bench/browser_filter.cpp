/*
 * Measures how fast the library view filters, sorts and paints with large synthetic libraries, and
 * checks the fast filter's rows against a slow, plain one. syntheticEntries fills a Fixture, which
 * is built once per track count and shared by the benchmarks with that count, so a scope or search
 * text set by one stays for the next. timeMedian times one piece of work per iteration, while
 * crateScope does its own timing because it compares two runs. Budgets appear only in the labels;
 * a difference between the two filters marks the run as failed.
 */
#include "browser/LibraryView.h"
#include "browser/TrackFilter.h"
#include "library/Folders.h"
#include "look/Palette.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace corandel;
using namespace corandel::ui;

// A scratch application-support folder, so the library's files never touch
// the user's own.
struct Scratch
{
    Scratch()
    {
        folder = juce::File::createTempFile ("corandel-bench");
        folder.createDirectory();
        setAppSupportFolder (folder);
    }
    ~Scratch() { folder.deleteRecursively(); }
    juce::File folder;
};

const char* const kGenres[] { "House", "Techno", "Deep House", "Disco", "Dub", "Breaks", "Ambient", "Electro" };
const char* const kWords[] { "night", "deep", "sun", "river", "machine", "blue", "echo", "velvet", "dust", "glass" };

// Deterministic synthetic rows: artists with case variants, tempos with
// halves, codes (some missing), moods, colours, notes, fifty folders.
std::vector<Entry> syntheticEntries (int count)
{
    // The fixed seed gives the same rows on each run. Each draw moves the generator on, so adding,
    // removing or reordering draws changes the rows that follow.
    juce::Random random (1234);
    const auto moods = juce::StringArray ({ "DARK", "DEEP", "WARM", "HYPNOTIC", "RAW", "DREAMY", "TRIBAL", "PEAK" });
    std::vector<Entry> list ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& e = list[(size_t) i];
        e.file = juce::File ("/music/f" + juce::String (i % 50) + "/sub" + juce::String (i % 7) + "/track " + juce::String (i) + ".mp3");
        e.title = juce::String (kWords[random.nextInt (10)]) + " " + kWords[random.nextInt (10)] + " " + juce::String (i);
        auto artist = juce::String ("artist ") + juce::String (random.nextInt (600));
        // About one artist in five is in capitals, so "artist 12" and "ARTIST 12" can both occur
        // and the default order has to deal with names that differ only in case.
        e.artist = random.nextInt (5) == 0 ? artist.toUpperCase() : artist;
        e.genre = kGenres[random.nextInt (8)];
        if (random.nextInt (10) == 0)
            e.userGenre = kGenres[random.nextInt (8)];
        // About one in twelve has no tempo (0). The rest lie between 60 and 189.95 in steps of
        // 0.05, which includes exact halves such as 126.5 for the rounding in the search text.
        e.bpm = random.nextInt (12) == 0 ? 0.0 : 60.0 + random.nextInt (2600) / 20.0;
        if (random.nextInt (8) != 0)
            e.camelot = juce::String (1 + random.nextInt (12)) + (random.nextBool() ? "A" : "B");
        e.key = e.camelot.isEmpty() ? "" : "C min";
        for (int m = 0; m < 2; ++m)
            if (random.nextInt (3) == 0)
                e.moods.addIfNotAlreadyThere (moods[random.nextInt (moods.size())]);
        e.colour = random.nextInt (9);
        e.energy = random.nextInt (6);
        if (random.nextInt (20) == 0)
            e.note = "peak time " + juce::String (i);
        e.seconds = 180 + random.nextInt (300);
        e.analysed = true;
    }
    return list;
}

// The rules written out plainly, without the cached texts or ranks: what the
// fast filter must give.
std::vector<int> plainFilter (const Library& lib, const FilterQuery& q)
{
    juce::StringArray words;
    words.addTokens (q.search.toLowerCase(), " ", "");
    juce::String folder;
    // An index out of range leaves the folder empty or the crate null, which means no restriction
    // rather than no rows.
    if (q.scopeKind == 1 && juce::isPositiveAndBelow (q.scopeIndex, lib.folders.size()))
        folder = lib.folders[q.scopeIndex];
    const Crate* crate = (q.scopeKind == 3 && juce::isPositiveAndBelow (q.scopeIndex, (int) lib.crates.size()))
                             ? &lib.crates[(size_t) q.scopeIndex] : nullptr;
    std::vector<int> rows;
    for (int i = 0; i < (int) lib.entries.size(); ++i)
    {
        const auto& e = lib.entries[(size_t) i];
        const auto genre = e.userGenre.isNotEmpty() ? e.userGenre : e.genre;
        if (folder.isNotEmpty() && ! e.file.isAChildOf (juce::File (folder)))
            continue;
        if (crate != nullptr && ! crate->files.contains (e.file.getFullPathName()))
            continue;
        bool moodsOk = true;
        for (auto& m : q.moodPicks)
            moodsOk = moodsOk && e.moods.contains (m);
        if (! moodsOk || (! q.genrePicks.isEmpty() && ! q.genrePicks.contains (genre)))
            continue;
        if (q.match && q.refDeck >= 0 && ! matches (e, q.refBpm, q.refCamelot))
            continue;
        // A search word may be found in any field, also inside a longer word. The tempo is
        // searched as a whole number, and exact halves go to the even one in the default rounding
        // mode, so 125.5 and 126.5 both read 126.
        const juce::StringArray fields { e.title, e.artist, genre, e.album, e.year, e.label,
                                              juce::String ((long long) std::nearbyint (e.bpm)), e.key, e.camelot,
                                              e.moods.joinIntoString (" "), e.note,
                                              look::Palette::tagColourName (std::clamp (e.colour, 0, 8)) };
        const auto hay = fields.joinIntoString (" ").toLowerCase();
        bool found = true;
        for (auto& w : words)
            found = found && (w.isEmpty() || hay.contains (w));
        if (! found)
            continue;
        // Bars are 5 BPM wide and start at 60: a tempo of 126 gives floor (66 / 5) = 13, the bar
        // from 125 up to but not including 130. A track without a tempo gets -1 and so fits no
        // picked bar.
        const int bar = e.bpm > 0 ? (int) std::floor ((e.bpm - 60) / 5) : -1;
        if (q.barPick >= 0 && bar != q.barPick)
            continue;
        rows.push_back (i);
    }
    auto text = [&] (const Entry& e) -> juce::String
    {
        switch (q.sortColumn)
        {
            case 4: return e.title;
            case 5: return e.artist;
            case 8: return e.camelot;
            default: return {};
        }
    };
    // Column 7 compares tempos, columns 4, 5 and 8 their texts, and other columns use artist, then
    // title. compareNatural ignores case by default and calls "ARTIST 12" and "artist 12" equal;
    // the exact comparison after it keeps the two apart, as otherwise their titles would be mixed.
    auto less = [&] (int a, int b)
    {
        const auto& x = lib.entries[(size_t) a];
        const auto& y = lib.entries[(size_t) b];
        if (q.sortColumn == 7)
            return x.bpm < y.bpm;
        if (q.sortColumn == 4 || q.sortColumn == 5 || q.sortColumn == 8)
            return text (x).compareNatural (text (y)) < 0;
        const int c = x.artist.compareNatural (y.artist);
        if (c != 0)
            return c < 0;
        if (x.artist != y.artist)
            return x.artist < y.artist;
        return x.title.compareNatural (y.title) < 0;
    };
    // Sorting backwards swaps the arguments instead of reversing the list, so rows that compare
    // equal stay in library order both ways.
    std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b) { return q.sortForwards ? less (a, b) : less (b, a); });
    return rows;
}

struct Fixture
{
    explicit Fixture (int count)
    {
        library.entries = syntheticEntries (count);
        for (int f = 0; f < 50; ++f)
            library.folders.add ("/music/f" + juce::String (f));
        Crate crate { "BIG", {} };
        // 37 shares no factor with 10000 or 100000, so with those counts the 2000 steps pick 2000
        // different tracks.
        for (int i = 0; i < 2000; ++i)
            crate.files.add (library.entries[(size_t) (i * 37 % count)].file.getFullPathName());
        library.crates.push_back (crate);
        library.changed();
        view = std::make_unique<LibraryView> (library, engine);
        view->setBounds (0, 0, 1400, 500);
    }

    // The order of these members matters: scratch redirects the support folder before the library
    // is built, and the view is made last, from the library and the engine.
    Scratch scratch;
    Library library;
    Engine engine;
    std::unique_ptr<LibraryView> view;
};

Fixture& fixture (int count)
{
    // Both stay until the process ends: JUCE's shutdown at exit, after the
    // fixtures' views and typefaces, is no part of what is measured here.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;
    static auto* made = new std::map<int, std::unique_ptr<Fixture>>;
    juce::ignoreUnused (gui);
    // A new count gives a null entry, which is filled below. The benchmarks call this before their
    // timing loops, so the building is not measured.
    auto& f = (*made)[count];
    if (f == nullptr)
        f = std::make_unique<Fixture> (count);
    return *f;
}

// Sorts its own copy. The list must not be empty; for 15 times the result is element 7, the middle
// one.
double medianMs (std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// Hands work the number of iterations already done (0, 1, 2 and so on) and reports the median, so
// that a few slow iterations weigh little. A budget of 0 is left out of the label.
template <typename Work>
void timeMedian (benchmark::State& state, const std::string& what, double budgetMs, Work&& work)
{
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work ((int) times.size());
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    const double median = medianMs (times);
    state.counters["median_ms"] = median;
    state.SetLabel (what + ": median " + std::to_string (median) + " ms"
                    + (budgetMs > 0 ? " (budget " + std::to_string ((int) budgetMs) + " ms)" : std::string()));
}

const char* const kKeystrokes[] { "d", "de", "dee", "deep", "deep n", "deep ni" };

void typing (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    timeMedian (state, "one keystroke (filter, sort, histogram), " + std::to_string (state.range (0)) + " tracks",
                state.range (0) > 10000 ? 30 : 5, [&] (int i)
                {
                    // The text is set without a notification, so the box's listeners are not told
                    // and the filter call below does the work being timed.
                    f.view->searchBox.setText (kKeystrokes[i % 6], juce::dontSendNotification);
                    f.view->filter();
                });
}

void crateScope (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    auto run = [&] (int kind)
    {
        // Kind 3 with index 0 is the crate made in Fixture, kind 0 all music. The search text is
        // emptied for both, so the two medians differ by the scope alone.
        f.view->scope = { kind, 0 };
        f.view->searchBox.setText ({}, juce::dontSendNotification);
        std::vector<double> t;
        for (int i = 0; i < 15; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            f.view->filter();
            t.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }
        return medianMs (t);
    };
    double all = 0, crate = 0;
    for (auto _ : state)
    {
        crate = run (3);
        all = run (0);
    }
    // The view is shared with later benchmarks, so the scope goes back to its default.
    f.view->scope = {};
    state.counters["crate_adds_ms"] = crate - all;
    state.SetLabel ("a 2,000-path crate scope: " + std::to_string (crate) + " ms against " + std::to_string (all)
                    + " ms for all music, adds " + std::to_string (crate - all) + " ms at "
                    + std::to_string (state.range (0)) + " tracks (budget 20 ms)");
}

void chipBars (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, 700, 24, true);
    timeMedian (state, "mood and genre chip bars paint, " + std::to_string (state.range (0)) + " tracks", 2, [&] (int)
                {
                    juce::Graphics g (image);
                    f.view->moodBar.paint (g);
                    f.view->genreBar.paint (g);
                });
}

void libraryChange (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    timeMedian (state, "a library change (search texts, counts, default order) and a filter, "
                           + std::to_string (state.range (0)) + " tracks", 0, [&] (int)
                {
                    f.library.changed();
                    f.view->filter();
                });
}

// The fast filter and the plain one agree on every case.
void sameAsPlain (benchmark::State& state)
{
    auto& f = fixture ((int) state.range (0));
    // Case 0 keeps the query's defaults. The double space in case 1 covers an empty search word,
    // case 5 is limited to crate 0, and case 8 joins folder 3, tempo bar 13 and a backwards title
    // sort.
    std::vector<FilterQuery> cases (9);
    cases[1].search = "deep  night";
    cases[2].search = "none";
    cases[3].search = "8a";
    cases[4].search = "126";
    cases[5] = { "", 3, 0 };
    cases[6].moodPicks = { "DARK" };
    cases[6].genrePicks = { "House", "Dub" };
    cases[6].sortColumn = 7;
    cases[7].match = true;
    cases[7].refDeck = 1;
    cases[7].refBpm = 126;
    cases[7].refCamelot = "8A";
    cases[7].sortColumn = 8;
    cases[8] = { "e", 1, 3 };
    cases[8].barPick = 13;
    cases[8].sortColumn = 4;
    cases[8].sortForwards = false;
    int equal = 0;
    for (auto _ : state)
    {
        equal = 0;
        // The row lists must match in order as well as content, so the sorting is checked too.
        for (auto& q : cases)
            equal += runFilter (f.library, *f.view->index, q).rows == plainFilter (f.library, q) ? 1 : 0;
    }
    state.counters["cases_equal"] = equal;
    state.SetLabel (std::to_string (equal) + " of " + std::to_string (cases.size()) + " cases equal the plain filter");
    if (equal != (int) cases.size())
        state.SkipWithError ("the fast filter differs from the plain one");
}
} // namespace

// The fixed iteration counts are odd, so timeMedian's result is the true middle value.
BENCHMARK (typing)->Arg (10000)->Arg (100000)->Iterations (31)->Unit (benchmark::kMillisecond);
BENCHMARK (crateScope)->Arg (100000)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (chipBars)->Arg (100000)->Iterations (51)->Unit (benchmark::kMillisecond);
BENCHMARK (libraryChange)->Arg (10000)->Arg (100000)->Iterations (5)->Unit (benchmark::kMillisecond);
BENCHMARK (sameAsPlain)->Arg (10000)->Arg (100000)->Iterations (1)->Unit (benchmark::kMillisecond);
