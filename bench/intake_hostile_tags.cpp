// Reading the tags of crafted files whose every part claims far more than
// it holds: the work must grow with the file's size, once.

#include "intake/FileTags.h"
#include "library/importers/Importers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as RIFF sizes are stored: 0x01020304 becomes 04 03 02 01.
void putLe32 (Bytes& b, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        b.push_back (std::uint8_t (x >> (8 * i)));
}

// Overwrites four existing bytes with seven bits each, highest first, leaving every top bit clear:
// 300 = 2 * 128 + 44 becomes 0, 0, 2, 44. Only 28 bits fit; higher ones are dropped.
void putSyncsafe (std::uint8_t* p, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t ((x >> (21 - 7 * i)) & 0x7f);
}

juce::File scratchFile (const char* name, const Bytes& bytes)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corandel-bench-tags");
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// A WAV of 18-byte ID3 chunks, each tag's header claiming the rest of the file.
juce::File tinyId3Chunks (size_t bytes)
{
    // The RIFF header takes 12 bytes, so bytes must be at least 12 or the subtraction wraps. For
    // 5,800,000 this gives 322,221 chunks and a file of 5,799,990 bytes.
    const size_t chunks = (bytes - 12) / 18;
    Bytes file { 'R', 'I', 'F', 'F' };
    putLe32 (file, std::uint32_t (4 + chunks * 18));
    file.insert (file.end(), { 'W', 'A', 'V', 'E' });
    for (size_t i = 0; i < chunks; ++i)
        file.insert (file.end(), { 'I', 'D', '3', ' ', 10, 0, 0, 0, 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 });
    // Runs after the last chunk is added, because each claim needs the final file size. The first
    // tag starts at 20, past the RIFF and chunk headers, and claims 5,799,990 - 20 - 10 =
    // 5,799,960 bytes, though its chunk holds just the 10-byte tag header.
    for (size_t tag = 12 + 8; tag < file.size(); tag += 18)
        putSyncsafe (file.data() + tag + 6, std::uint32_t (file.size() - tag - 10));
    return scratchFile ("tiny-id3-chunks.wav", file);
}

// An MP3's ID3v2.4 tag of a million empty frames.
juce::File emptyFrames (size_t frames)
{
    Bytes file { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0 };
    for (size_t i = 0; i < frames; ++i)
        file.insert (file.end(), { 'T', 'X', 'X', 'X', 0, 0, 0, 0, 0, 0 });
    // Set before the padding is added, so the tag covers exactly the frames: a million of 10 bytes
    // each claim 10,000,000, and the 4096 zeros lie outside it.
    putSyncsafe (file.data() + 6, std::uint32_t (file.size() - 10));
    file.insert (file.end(), 4096, 0);
    return scratchFile ("empty-frames.mp3", file);
}

// The caller builds the file before this runs, so only the reads are timed. The before text goes
// into the label as given and is not measured.
template <typename Read>
void timeReads (benchmark::State& state, const juce::File& file, const char* what, const char* before, Read&& read)
{
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        read (file);
        seconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }
    const double ms = seconds / (double) state.iterations() * 1000.0;
    state.counters["ms_per_file"] = ms;
    // Cutting to four characters truncates rather than rounds: 5.799990 shows as 5.79.
    state.SetLabel (std::string (what) + " (" + std::to_string (file.getSize() / 1000000.0).substr (0, 4) + " MB): "
                    + std::to_string (ms) + " ms per file (" + before + ")");
}

void BM_TagsOfTinyId3Chunks (benchmark::State& state)
{
    // Each read gets a fresh tags object, so no iteration starts with what an earlier one found.
    timeReads (state, tinyId3Chunks (5800000), "a WAV of 18-byte ID3 chunks claiming the rest", "was 56.5 s",
               [] (const juce::File& f) { corandel::FileTags tags; corandel::filetags::read (f, tags, false); });
}

void BM_SeratoTagOfEmptyFrames (benchmark::State& state)
{
    timeReads (state, emptyFrames (1000000), "a Serato read of a tag of a million empty frames", "was 7.3 s",
               [] (const juce::File& f) { corandel::ImportTrack track; corandel::importer::seratoFromFile (f, track); });
}
} // namespace

BENCHMARK (BM_TagsOfTinyId3Chunks)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_SeratoTagOfEmptyFrames)->Unit (benchmark::kMillisecond)->UseRealTime();
