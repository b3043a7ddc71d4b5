// A tag edit (a digit key in the browser) on a library of many tagged files:
// what the message thread spends, and what the tags writer's thread spends
// writing the file afterwards.

#include "browser/LibraryView.h"
#include "library/Folders.h"
#include "library/TagsFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace corandel;
using namespace corandel::ui;
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double median (std::vector<double> times)
{
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// Every file tagged, as a DJ's library is after a while.
struct TaggedLibrary
{
    explicit TaggedLibrary (int count)
    {
        root = juce::File::createTempFile ("corandel-bench-tags");
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        library = std::make_unique<Library>();
        const juce::StringArray moods { "DARK", "DEEP", "WARM", "PEAK" };
        for (int i = 0; i < count; ++i)
        {
            Entry e;
            e.file = juce::File ("/music/f" + juce::String (i % 50) + "/track " + juce::String (i) + ".mp3");
            e.title = "track " + juce::String (i);
            e.artist = "artist " + juce::String (i % 600);
            e.genre = i % 3 == 0 ? "House" : "Techno";
            e.bpm = 120 + i % 10;
            e.analysed = true;
            library->entries.push_back (e);
            library->tags[e.file.getFullPathName()] = Tags { 1 + i % 8, 1 + i % 5, { moods[i % 4] },
                                                             i % 10 == 0 ? "mix out at 5:20" : "", "" };
        }
        ++library->changes;
        view = std::make_unique<LibraryView> (*library, engine);
        view->setBounds (0, 0, 1416, 400);
        view->table.selectRow (0);
    }

    ~TaggedLibrary()
    {
        view.reset();
        library.reset();
        setAppSupportFolder ({});
        root.deleteRecursively();
    }

    juce::File root;
    Engine engine;
    std::unique_ptr<Library> library;
    std::unique_ptr<LibraryView> view;
};

void tagEdit (benchmark::State& state)
{
    static auto* gui = new juce::ScopedJuceInitialiser_GUI;   // kept to the end, as JUCE's shutdown is not measured
    juce::ignoreUnused (gui);
    const int count = (int) state.range (0);
    TaggedLibrary f (count);
    std::vector<double> edits, writes;
    int key = 0;
    for (auto _ : state)
    {
        const auto digit = (juce::juce_wchar) ('1' + key++ % 5);
        const auto start = Clock::now();
        f.view->keyPressed (juce::KeyPress (digit, {}, digit));   // tags, entries, the writer handed its copy
        f.view->filter();                                        // the browser's refresh that follows
        edits.push_back (msSince (start));

        const auto written = Clock::now();
        f.library->flushWrites();
        writes.push_back (msSince (written));
    }
    const auto file = Library::libraryFolder().getChildFile ("tags.json");
    state.counters["edit_ms"] = median (edits);
    state.counters["write_ms"] = median (writes);
    state.SetLabel ("a digit key at " + std::to_string (count) + " tagged files: median " + std::to_string (median (edits))
                    + " ms on the message thread (budget 100 ms); the tags file (" + std::to_string (file.getSize() / 1024)
                    + " KB) then written on its own thread in " + std::to_string (median (writes)) + " ms");
}

// The file's text alone, built in one pass (JUCE's object of thousands of
// properties is quadratic to build).
void tagsText (benchmark::State& state)
{
    std::map<juce::String, Tags> tags;
    for (int i = 0; i < (int) state.range (0); ++i)
        tags["/music/track " + juce::String (i) + ".mp3"] = Tags { 1 + i % 8, 1 + i % 5, { "DEEP" }, "", "" };
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (tagsFileText (tags, {}).length());
        times.push_back (msSince (start));
    }
    state.counters["median_ms"] = median (times);
    state.SetLabel ("tags file text for " + std::to_string (state.range (0)) + " files: median "
                    + std::to_string (median (times)) + " ms");
}
} // namespace

BENCHMARK (tagEdit)->Arg (10000)->Arg (100000)->Iterations (11)->Unit (benchmark::kMillisecond);
BENCHMARK (tagsText)->Arg (10000)->Arg (100000)->Iterations (5)->Unit (benchmark::kMillisecond);
