/*
 * Generates collection files in memory, writes each to a temporary file and times the importers
 * that read it back. Three of the benchmarks go through importCollection, which first has a forked
 * child run one import to find its memory peak and then times repeated imports in this process.
 * The last benchmark builds a small tagged MP3 and times the reading of its beat grid, with and
 * without a large picture frame ahead of it. Budgets are published beside the measurements, and
 * nothing here compares the two.
 */
#include "library/ImportRecords.h"
#include "library/importers/Importers.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace corandel;

// A collection file in a scratch folder for the life of the benchmark.
struct CollectionFile
{
    explicit CollectionFile (const std::string& text)
    {
        file = juce::File::createTempFile ("corandel-bench-collection");
        file.replaceWithData (text.data(), text.size());
        megabytes = (double) text.size() / (1024.0 * 1024.0);
    }
    ~CollectionFile() { file.deleteFile(); }
    juce::File file;
    double megabytes = 0;
};

// A rekordbox export as a big library writes it: short TRACK elements with
// a grid each, and playlists that hold every track once.
std::string rekordboxCollection (int tracks)
{
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DJ_PLAYLISTS Version=\"1.0.0\">\n"
                    "<PRODUCT Name=\"rekordbox\" Version=\"6.7.4\" Company=\"AlphaTheta\"/>\n<COLLECTION Entries=\""
                  + std::to_string (tracks) + "\">\n";
    t.reserve ((std::size_t) tracks * 180);
    for (int i = 0; i < tracks; ++i)
    {
        const auto n = std::to_string (i);
        t += "<TRACK TrackID=\"" + n + "\" Name=\"Track " + n + "\" Location=\"file://localhost/Users/dj/Music/A%20"
           + std::to_string (i % 500) + "/Track%20" + n + ".mp3\"><TEMPO Inizio=\"0.025\" Bpm=\"124.00\"/></TRACK>\n";
    }
    t += "</COLLECTION>\n<PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">\n";
    for (int p = 0; p < 20; ++p)
    {
        t += "<NODE Name=\"List " + std::to_string (p) + "\" Type=\"1\" KeyType=\"0\">\n";
        // Each list starts at its own number and steps by 20, so list 3 holds tracks 3, 23, 43 and
        // so on, and no track falls in two lists.
        for (int i = p; i < tracks; i += 20)
            t += "<TRACK Key=\"" + std::to_string (i) + "\"/>\n";
        t += "</NODE>\n";
    }
    return t + "</NODE></PLAYLISTS>\n</DJ_PLAYLISTS>\n";
}

// Playlists here name a track by its path and not by an id, so the key written in the second loop
// must equal the entry's VOLUME, DIR and FILE joined together. Changing the pattern in one loop
// alone would leave playlist entries that match no track.
std::string traktorCollection (int tracks)
{
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<NML VERSION=\"19\"><HEAD COMPANY=\"www.native-instruments.com\" PROGRAM=\"Traktor\"/>\n<COLLECTION ENTRIES=\""
                  + std::to_string (tracks) + "\">\n";
    for (int i = 0; i < tracks; ++i)
    {
        const auto n = std::to_string (i);
        t += "<ENTRY MODIFIED_DATE=\"2024/1/1\" TITLE=\"Track " + n + "\" ARTIST=\"Artist " + n + "\">"
             "<LOCATION DIR=\"/:Users/:dj/:Music/:Artist " + n + "/:\" FILE=\"Track " + n + ".mp3\" VOLUME=\"Macintosh HD\" VOLUMEID=\"abc\"/>"
             "<INFO BITRATE=\"320000\" COMMENT=\"comment " + n + "\" COLOR=\"3\" PLAYTIME=\"300\"/>"
             "<TEMPO BPM=\"124.000000\" BPM_QUALITY=\"100.000000\"/>"
             "<CUE_V2 NAME=\"AutoGrid\" DISPL_ORDER=\"0\" TYPE=\"4\" START=\"25.0\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"0\"/>"
             "<CUE_V2 NAME=\"Drop\" DISPL_ORDER=\"0\" TYPE=\"0\" START=\"32500.0\" LEN=\"0\" REPEATS=\"-1\" HOTCUE=\"1\"/>"
             "</ENTRY>\n";
    }
    t += "</COLLECTION>\n<PLAYLISTS><NODE TYPE=\"FOLDER\" NAME=\"$ROOT\"><SUBNODES COUNT=\"20\">\n";
    for (int p = 0; p < 20; ++p)
    {
        t += "<NODE TYPE=\"PLAYLIST\" NAME=\"List " + std::to_string (p) + "\"><PLAYLIST ENTRIES=\"1000\" TYPE=\"LIST\">\n";
        for (int i = p; i < tracks; i += 20)
            t += "<ENTRY><PRIMARYKEY TYPE=\"TRACK\" KEY=\"Macintosh HD/:Users/:dj/:Music/:Artist " + std::to_string (i)
               + "/:Track " + std::to_string (i) + ".mp3\"/></ENTRY>\n";
        t += "</PLAYLIST></NODE>\n";
    }
    return t + "</SUBNODES></NODE></PLAYLISTS>\n</NML>\n";
}

// One track whose location is nothing but entity references, and one
// plain track after it.
std::string entityCollection (int references)
{
    std::string t = "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost/";
    t.reserve ((std::size_t) references * 5 + 300);
    for (int i = 0; i < references; ++i)
        t += "&amp;";
    return t + "\"/><TRACK TrackID=\"2\" Location=\"file://localhost/Users/dj/a.mp3\"/></COLLECTION></DJ_PLAYLISTS>";
}

// Finds a line such as "VmRSS: 1234 kB" and returns 1234: stol skips the blanks before the number
// and stops at the unit. The colon in the key keeps a field from matching a longer name with the
// same start. A field that isn't there gives -1.
long statusKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const std::string key = std::string (field) + ":";
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (key.size()));
    return -1;
}

// The growth of resident memory at its peak while `work` runs, in MB,
// measured in a child process whose high-water mark starts at its current size.
double peakMegabytes (const std::function<void()>& work)
{
    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return -1;
    // The child gets a copy of this address space, so `work` can use what it captured, while its
    // allocations never touch the parent. A pipe brings the result back because the child's
    // variables are its own.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Free heap pages inherited from the parent would hide the growth.
        ::malloc_trim (0);
        // The temporary stream closes at the end of this statement, so the mark is reset before
        // the next line takes the starting size. Trimming has to come earlier still, or the pages
        // it frees would count in that start.
        std::ofstream ("/proc/self/clear_refs") << "5";
        const long before = statusKb ("VmRSS");
        work();
        const double grown = (double) (statusKb ("VmHWM") - before) / 1024.0;
        // The child ends right after this write instead of returning into the caller, where its
        // copy of the CollectionFile would delete the file that the parent is about to import.
        [[maybe_unused]] const auto written = ::write (pipeEnds[1], &grown, sizeof (grown));
        ::_exit (0);
    }
    ::close (pipeEnds[1]);
    double grown = -1;
    // With the parent's write end closed, a child that dies early gives end of file here instead
    // of an endless wait, and the result is -1. A failed fork takes the same path.
    if (::read (pipeEnds[0], &grown, sizeof (grown)) != (ssize_t) sizeof (grown))
        grown = -1;
    ::close (pipeEnds[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    return grown;
}

using Importer = ImportResult (*) (const juce::File&);

// Imports a generated file: the time per import, and the peak growth of
// resident memory during one, each beside its budget.
void importCollection (benchmark::State& state, const std::string& text, Importer importer,
                       double budgetSeconds, double budgetMegabytes)
{
    const CollectionFile collection (text);
    state.counters["MB_file"] = collection.megabytes;
    state.counters["MB_peak"] = peakMegabytes ([&] { benchmark::DoNotOptimize (importer (collection.file).tracks.size()); });
    if (budgetMegabytes > 0)
        state.counters["MB_peak_budget"] = budgetMegabytes;
    state.counters["s_budget"] = budgetSeconds;
    std::size_t tracks = 0;
    juce::String error;
    for (auto _ : state)
    {
        // The result is destroyed within the loop body, so freeing the imported tracks is part of
        // the time.
        const auto result = importer (collection.file);
        tracks = result.tracks.size();
        error = result.error;
        benchmark::DoNotOptimize (tracks);
    }
    state.counters["tracks"] = (double) tracks;
    // Taken from the last import, because one that failed early would otherwise pass for a quick
    // one.
    if (error.isNotEmpty())
        state.SkipWithError (error.toRawUTF8());
}

ImportResult rekordbox (const juce::File& file) { return importer::rekordboxXml (file); }
ImportResult traktor (const juce::File& file)   { return importer::traktorNml (file); }

void importRekordboxMillionTracks (benchmark::State& state)
{
    importCollection (state, rekordboxCollection (1200000), &rekordbox, 5.0, 500.0);
    state.SetLabel ("a 200 MB export of 1.2 M tracks: under 5 s, under 500 MB peak growth");
}
BENCHMARK (importRekordboxMillionTracks)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1);

void importTraktorFiftySevenMegabytes (benchmark::State& state)
{
    importCollection (state, traktorCollection (97000), &traktor, 2.0, 114.0);
    state.SetLabel ("a 57 MB collection.nml: under 2 s, memory under twice the file");
}
BENCHMARK (importTraktorFiftySevenMegabytes)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (2);

void importAttributeOfEntityReferences (benchmark::State& state)
{
    importCollection (state, entityCollection (3000000), &rekordbox, 1.0, 0.0);
    state.SetLabel ("one attribute of 3 M entity references: under 1 s");
}
BENCHMARK (importAttributeOfEntityReferences)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// ---- Serato tags inside an audio file, with and without cover art ----------

void putBe32 (std::string& out, juce::uint32 v)
{
    // Highest byte first, whatever the host's own order: 124.0f has the bits 0x42f80000 and is
    // written as 42 f8 00 00.
    for (int shift : { 24, 16, 8, 0 })
        out.push_back ((char) ((v >> shift) & 0xff));
}

// Packs seven bits into each byte and leaves the top bit clear, as ID3v2.4 sizes need: 200 becomes
// 00 00 01 48, which is 1 * 128 + 72. Values from 2^28 up would lose their high bits.
void putSyncsafe (std::string& out, juce::uint32 v)
{
    for (int shift : { 21, 14, 7, 0 })
        out.push_back ((char) ((v >> shift) & 0x7f));
}

std::string frame (const char* id, const std::string& data)
{
    std::string out (id, 4);
    putSyncsafe (out, (juce::uint32) data.size());
    out += std::string (2, '\0');
    return out + data;
}

std::string seratoMp3 (std::size_t coverBytes)
{
    // Strings with embedded zeros are given an explicit length, since the constructor without one
    // would stop at the first zero. The grid comes to 15 bytes: two lead bytes, a count of 1, two
    // floats and a closing zero.
    std::string grid ("\x01\x00", 2);
    putBe32 (grid, 1);
    const float first = 0.1f, bpm = 124.0f;
    juce::uint32 bits;
    std::memcpy (&bits, &first, 4);
    putBe32 (grid, bits);
    std::memcpy (&bits, &bpm, 4);
    putBe32 (grid, bits);
    grid.push_back ('\0');

    std::string geob ("\0application/octet-stream\0\0Serato BeatGrid\0", 43);
    std::string frames = frame ("GEOB", geob + grid);
    // The picture goes in front of the grid, so a reader that walks the frames in order has to get
    // past it first. Its body is filler and not a real image.
    if (coverBytes > 0)
        frames = frame ("APIC", std::string ("\0image/jpeg\0\x03\0", 14) + std::string (coverBytes, '\xab')) + frames;

    std::string out ("ID3\x04\0\0", 6);
    putSyncsafe (out, (juce::uint32) frames.size());
    out += frames;
    for (int i = 0; i < 64; ++i)
        out += "\xff\xfb\x90\x64";
    return out;
}

void seratoTagsFromFile (benchmark::State& state)
{
    const CollectionFile audio (seratoMp3 ((std::size_t) state.range (0)));
    for (auto _ : state)
    {
        ImportTrack track;
        importer::seratoFromFile (audio.file, track);
        benchmark::DoNotOptimize (track.bpm);
    }
    state.SetLabel (state.range (0) > 0 ? "1 MB of cover art" : "no cover art");
}
BENCHMARK (seratoTagsFromFile)->Arg (0)->Arg (1024 * 1024)->Unit (benchmark::kMicrosecond);

} // namespace
