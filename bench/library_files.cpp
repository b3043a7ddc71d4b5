// The library's own files at the size of a big collection: reading the tags
// and crates at start-up, and merging an import into the overlay. Both run on
// the message thread, so each prints its time against its budget.

#include "library/Folders.h"
#include "library/ImportMerge.h"
#include "library/ImportOverlay.h"
#include "library/Library.h"
#include "library/TagsFile.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>

namespace
{
using namespace corandel;

constexpr int kTaggedTracks = 100000;
constexpr double kStartUpBudgetSeconds = 0.5;
constexpr int kImportedTracks = 40000;
constexpr double kMergeBudgetSeconds = 0.5;

struct Scratch
{
    Scratch()
    {
        root = juce::File::createTempFile ("corandel-bench-files");
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        Library::libraryFolder().createDirectory();
    }
    ~Scratch()
    {
        root.deleteRecursively (false);
    }
    juce::File root;
};

juce::String trackPath (const juce::File& folder, int i)
{
    return folder.getChildFile ("Artist " + juce::String (i / 100)).getChildFile ("Track " + juce::String (i) + ".mp3").getFullPathName();
}

// Tags as a rekordbox or Traktor import leaves them: a colour and a comment
// on every track, moods and a genre on some.
std::map<juce::String, Tags> manyTags (const juce::File& folder)
{
    std::map<juce::String, Tags> tags;
    for (int i = 0; i < kTaggedTracks; ++i)
    {
        Tags t;
        t.colour = 1 + i % 8;
        t.note = "imported comment " + juce::String (i);
        if (i % 3 == 0)
            t.moods = { "DARK", "PEAK" };
        if (i % 5 == 0)
            t.genre = "Techno";
        tags[trackPath (folder, i)] = t;
    }
    return tags;
}

void writeCrates (const juce::File& folder)
{
    juce::Array<juce::var> crates;
    for (int c = 0; c < 20; ++c)
    {
        juce::Array<juce::var> files;
        for (int i = c; i < kTaggedTracks; i += 20)
            files.add (trackPath (folder, i));
        auto* crate = new juce::DynamicObject();
        crate->setProperty ("name", "List " + juce::String (c));
        crate->setProperty ("files", files);
        crates.add (juce::var (crate));
    }
    Library::libraryFolder().getChildFile ("crates.json").replaceWithText (juce::JSON::toString (crates));
}

// The calling thread's own time: the message thread's share, whatever else
// the machine runs meanwhile.
double threadSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

struct Worst
{
    double thread = 0, wall = 0;
};

// Times `work` on this thread, as the benchmark's manual time.
void timed (benchmark::State& state, Worst& worst, const std::function<void()>& work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const auto threadStart = threadSeconds();
    work();
    const auto thread = threadSeconds() - threadStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    state.SetIterationTime (thread);
    worst.thread = std::max (worst.thread, thread);
    worst.wall = std::max (worst.wall, wall.count());
}

void budget (benchmark::State& state, const Worst& worst, double limit)
{
    state.counters["thread_s"] = worst.thread;
    state.counters["wall_s"] = worst.wall;
    state.counters["budget_s"] = limit;
    state.SetLabel (worst.thread <= limit ? "message-thread time within budget" : "message-thread time OVER BUDGET");
}

void startUpReadsOneHundredThousandTaggedTracks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Scratch scratch;
    const auto text = tagsFileText (manyTags (scratch.root), {});
    Library::libraryFolder().getChildFile ("tags.json").replaceWithText (text);
    writeCrates (scratch.root);

    Worst worst;
    size_t read = 0;
    for (auto _ : state)
    {
        std::unique_ptr<Library> library;
        timed (state, worst, [&] { library = std::make_unique<Library>(); });
        read = library->tags.size();
        library.reset();
    }
    state.counters["tracks"] = (double) read;
    state.counters["MB_tags"] = (double) text.getNumBytesAsUTF8() / (1024.0 * 1024.0);
    budget (state, worst, kStartUpBudgetSeconds);
}
BENCHMARK (startUpReadsOneHundredThousandTaggedTracks)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

// The merge as an import runs it, into a library whose rows hold every
// imported track: the import's thread asks the disk about the tracks, then
// the message thread changes tags, rows, crates and folders (their files
// are written on the library's writer thread, the overlay and analysis
// caches on the import's own). The budget is the message thread's.
void importMergeOfFortyThousandTracks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Scratch scratch;
    // Outside the home folder and the drives: the merge adds the 400 artist
    // folders that hold the tracks, as + FOLDER would take them.
    const auto music = scratch.root.getChildFile ("music");
    ImportResult result;
    ImportCrate playlist { "IMPORTED", {} };
    for (int i = 0; i < kImportedTracks; ++i)
    {
        ImportTrack t;
        t.path = juce::File (trackPath (music, i));
        t.path.create();
        t.bpm = 124;
        t.firstBeat = 0.025;
        t.cue = 8.5;
        t.hot[0] = 32.5;
        t.colour = 1 + i % 8;
        t.comment = "comment " + juce::String (i);
        result.tracks.push_back (t);
        playlist.paths.add (t.path.getFullPathName());
    }
    result.crates.push_back (playlist);

    Worst worst;
    double preparing = 0;
    for (auto _ : state)
    {
        {
            auto& overlay = pending();   // read from its file again, as at a fresh start
            const std::lock_guard<std::mutex> hold (overlay.lock);
            overlay.tracks.clear();
            overlay.loaded = false;
        }
        auto library = std::make_unique<Library>();
        for (const auto& t : result.tracks)   // the collection's tracks were scanned already
        {
            Entry entry;
            entry.file = t.path;
            library->entries.push_back (entry);
        }
        const auto prepareStart = threadSeconds();
        auto prepared = Library::prepareImport (result);
        preparing = std::max (preparing, threadSeconds() - prepareStart);
        timed (state, worst, [&] { benchmark::DoNotOptimize (library->mergeImport (std::move (prepared)).tracks); });
        library.reset();
    }
    state.counters["tracks"] = kImportedTracks;
    state.counters["import_thread_s"] = preparing;
    budget (state, worst, kMergeBudgetSeconds);
}
BENCHMARK (importMergeOfFortyThousandTracks)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (3);

} // namespace
