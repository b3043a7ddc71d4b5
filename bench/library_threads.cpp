/*
 * Times the library's work on its background threads, and its folder scans, against generated
 * music files. The benchmark's own thread acts as the message thread: results are delivered
 * through JUCE's queue, so pumpUntil has to dispatch messages before a load or an analysis can be
 * seen to finish. Scratch points the application-support folder, a process-wide setting, at a
 * temporary place. The JUCE initialiser is declared first, then Scratch, then the library where
 * there is one, so that they are torn down in reverse order.
 */
#include "library/Folders.h"
#include "library/Library.h"
#include "library/LibraryFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <filesystem>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using namespace corandel;

// A scratch application-support folder and music folder for one benchmark.
struct Scratch
{
    Scratch()
    {
        // createTempFile picks an unused name and makes nothing on disk, so the folder is created
        // here. The support folder is set in the constructor because a cache written before then
        // would land elsewhere.
        root = juce::File::createTempFile ("corandel-bench");
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        music = root.getChildFile ("music");
        music.createDirectory();
    }
    ~Scratch()
    {
        setAppSupportFolder ({});
        root.deleteRecursively (false);
    }
    juce::File root, music;
};

void pumpUntil (const std::function<bool()>& done)
{
    // Empties the queue, then sleeps 1 ms so as not to spin, which can add about that much to a
    // measured wait. There is no timeout, so `done` must come true in the end.
    while (! done())
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (1);
    }
}

void writeWav (const juce::File& file, double seconds)
{
    constexpr double rate = 44100;
    const int samples = (int) (seconds * rate);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    juce::AudioBuffer<float> block (2, 44100);
    for (int done = 0; done < samples; done += block.getNumSamples())
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // A 2,000-sample tone starts every 22,050 samples, which is two a second at 44,100 Hz,
            // or 120 beats a minute.
            const float v = (i % 22050) < 2000 ? 0.6f * std::sin ((float) i * 0.01f) : 0.0f;
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        writer->writeFromAudioSampleBuffer (block, 0, std::min (block.getNumSamples(), samples - done));
    }
}

// A load of a cached, already fitted 6-minute track: one decode and two
// cache reads, through the loader pool and back on the message thread.
void libraryCachedLoadSixMinutes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Scratch scratch;
    const auto file = scratch.music.getChildFile ("six.wav");
    writeWav (file, 360);
    Analysis analysis;
    analysis.bpm = 124;
    analysis.snap = true;
    analysis.wave.assign (360 * 150, WaveBin { 10, 20, 30 });
    Library::writeCache (file, analysis, {}, 360, "Six", "Minutes");

    Library library;
    double totalMs = 0, firstMs = -1;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        bool done = false;
        // The callback writes to a local of this pass, so the pass must not end before it has run.
        // A null track leaves `done` false and the wait goes on.
        library.load (file, [&done] (auto track, auto, auto) { done = track != nullptr; });
        pumpUntil ([&] { return done; });
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        totalMs += ms;
        if (firstMs < 0)
            firstMs = ms;
    }
    // The first load has no kept buffer to decode into; the later ones
    // reuse the one the load before them dropped.
    state.counters["first_load_ms"] = firstMs;
    // The average includes the first load: 500 ms followed by four loads of 100 ms would give 180.
    state.counters["ms_per_load"] = totalMs / (double) state.iterations();
}
BENCHMARK (libraryCachedLoadSixMinutes)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// The background analyser over 20 files of 20 s while both loader threads
// keep loading another track afresh.
void libraryAnalyserTwentyFilesLoadersBusy (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (auto _ : state)
    {
        state.PauseTiming();
        Scratch scratch;
        std::vector<Entry> rows;
        for (int i = 0; i < 20; ++i)
        {
            Entry e;
            e.file = scratch.music.getChildFile ("short" + juce::String (i) + ".wav");
            writeWav (e.file, 20);
            rows.push_back (e);
        }
        const auto busy = scratch.music.getChildFile ("busy.wav");
        writeWav (busy, 120);
        Library library;
        int loads = 0, running = 0;
        bool analysing = true;
        // Each callback starts the next load, so two calls keep two loads in flight. The counters
        // need no lock because the callbacks run on this thread, from within pumpUntil. `running`
        // goes up before the load is requested, so a callback can't take it below zero.
        std::function<void()> keepBusy = [&]
        {
            // Every load analyses afresh: its cache goes first.
            libfiles::cacheJson (busy).deleteFile();
            ++running;
            library.load (busy, [&] (auto, auto, auto)
            {
                ++loads;
                --running;
                if (analysing)
                    keepBusy();
            });
        };
        state.ResumeTiming();

        keepBusy();
        keepBusy();
        library.scanned (rows);
        // The first check comes before any message is dispatched, and an empty list would pass it.
        // The wait therefore relies on scanned() having filled `entries` by the time it returns.
        pumpUntil ([&]
        {
            for (const auto& e : library.entries)
                if (! e.analysed)
                    return false;
            return true;
        });
        state.PauseTiming();
        // Clearing the flag stops the callbacks from starting new loads, and those still out are
        // then waited for: they capture locals by reference and must not run after those are gone.
        // The count is taken before that wait, so loads that finish during it are left out.
        analysing = false;
        state.counters["loads_meanwhile"] = loads;
        pumpUntil ([&] { return running == 0; });
        state.ResumeTiming();
    }
    state.counters["files_per_s"] = benchmark::Counter (20.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (libraryAnalyserTwentyFilesLoadersBusy)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

// A walk of 10,000 track files in 100 folders: first with no caches (tags
// read per file; the scanner writes their information files after the rows
// are shown), then again with them. first_scan_ms is the time to the rows,
// info_writes_ms the writes after, rescan_ms one walk with the caches.
void libraryScanTenThousand (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Scratch scratch;
    for (int f = 0; f < 100; ++f)
        for (int i = 0; i < 100; ++i)
        {
            const auto file = scratch.music.getChildFile ("folder" + juce::String (f))
                                  .getChildFile ("Artist " + juce::String (i) + " - Track " + juce::String (f * 100 + i) + ".mp3");
            file.getParentDirectory().createDirectory();
            file.create();
            // Sets a length of 2 MB without writing data, so on a filesystem with sparse files the
            // 10,000 files take little space.
            std::filesystem::resize_file (file.getFullPathName().toStdString(), 2 * 1024 * 1024);
        }
    const juce::StringArray folders { scratch.music.getFullPathName() };

    juce::StringArray problems;
    Library::InfoWrites later;
    const auto coldStart = juce::Time::getMillisecondCounterHiRes();
    auto cold = Library::scanFolders (folders, [] { return false; }, problems, &later);
    const auto coldMs = juce::Time::getMillisecondCounterHiRes() - coldStart;
    cold.clear();
    const auto writeStart = juce::Time::getMillisecondCounterHiRes();
    for (auto& info : later)
        info.write();
    const auto writeMs = juce::Time::getMillisecondCounterHiRes() - writeStart;

    size_t bytesPerEntry = 0;
    double rescanMs = 0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto before = mallinfo2().uordblks;
        auto rows = Library::scanFolders (folders, [] { return false; });
        // Taken while `rows` is still alive, so the difference covers what the scan's result holds
        // on the heap: 5,000,000 bytes over 10,000 rows would give 500 each.
        const auto after = mallinfo2().uordblks;
        rescanMs += juce::Time::getMillisecondCounterHiRes() - start;
        bytesPerEntry = rows.empty() ? 0 : (after - before) / rows.size();
        benchmark::DoNotOptimize (rows);
    }
    state.counters["files_per_s"] = benchmark::Counter (10000.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cold_files_per_s"] = 10000.0 / (coldMs / 1000.0);
    state.counters["first_scan_ms"] = coldMs;
    state.counters["info_writes_ms"] = writeMs;
    state.counters["rescan_ms"] = rescanMs / (double) state.iterations();
    state.counters["bytes_per_entry"] = (double) bytesPerEntry;
}
BENCHMARK (libraryScanTenThousand)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

} // namespace
