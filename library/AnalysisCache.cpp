// The per-track analysis cache: a JSON file with the analysis, cue points,
// length and names, and a raw waveform file, both named by the cache key.

#include "library/Library.h"
#include "library/FileWriter.h"
#include "library/LibraryFiles.h"
#include "library/importers/ImportDetail.h"

#include <cmath>
#include <cstring>

namespace corandel
{
using namespace libfiles;

namespace
{
    // A void var reads as 0, which is finite, so the fallback steps in only for infinity or NaN;
    // defaults for absent properties come from the getProperty calls.
    double finiteOr (const juce::var& value, double fallback)
    {
        const auto d = (double) value;
        return std::isfinite (d) ? d : fallback;
    }

    int intOf (const juce::var& value)
    {
        const auto d = (double) value;
        if (! std::isfinite (d))
            return 0;
        // Clamped while still a double, since casting a value outside int's range is undefined:
        // 2.9 gives 2 and 1e12 gives 2147483647.
        return (int) juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (d));
    }

    // A damaged file's tempo or beat far out of range would have the grid
    // drawn with millions of lines: the importers' ranges hold here too.
    double tempoOf (const juce::var& value, double fallback)
    {
        // A result of 0 or less counts as refused. The fallback then goes through the same check,
        // so it can't bring in a tempo the importers' range rules out.
        const auto bpm = importer::detail::saneBpm (finiteOr (value, fallback));
        return bpm > 0 ? bpm : importer::detail::saneBpm (fallback);
    }

    double beatOf (const juce::var& value, double fallback)
    {
        const auto inRange = [] (double at) { return std::abs (at) <= importer::detail::kMaxSeconds; };
        const auto at = finiteOr (value, fallback);
        // The bound is on the absolute value, so a beat before the start of the file is kept; 0 is
        // the last resort when the fallback is out of range too.
        return inRange (at) ? at : (inRange (fallback) ? fallback : 0.0);
    }

    Analysis analysisFromVar (const juce::var& value)
    {
        Analysis a;
        if (! value.isObject())
            return a;
        a.bpm = tempoOf (value.getProperty ("bpm", 0.0), 0.0);
        a.firstBeat = beatOf (value.getProperty ("firstBeat", 0.0), 0.0);
        // A file without a heard grid takes the main one, already checked above: bpm 128 alone
        // reads back as heardBpm 128.
        a.heardBpm = tempoOf (value.getProperty ("heardBpm", a.bpm), a.bpm);
        a.heardFirst = beatOf (value.getProperty ("heardFirst", a.firstBeat), a.firstBeat);
        // Only 2 and up counts as fitted, so a stored 1 reads as false; analysisToVar writes 2 or
        // 0.
        a.snap = intOf (value.getProperty ("snap", 0)) >= 2;
        a.key = value.getProperty ("key", {}).toString();
        a.camelot = value.getProperty ("camelot", {}).toString();
        a.loudness = (float) finiteOr (value.getProperty ("loudness", -100.0), -100.0);
        a.autoGain = (float) finiteOr (value.getProperty ("autoGain", 0.0), 0.0);
        return a;
    }

    juce::var analysisToVar (const Analysis& a)
    {
        auto* object = new juce::DynamicObject();
        // At 1 or less there is no heard grid and the main one is stored in its place, tempo and
        // beat together, since a mix of the two would describe neither.
        const bool heard = a.heardBpm > 1;
        object->setProperty ("bpm", a.bpm);
        object->setProperty ("firstBeat", a.firstBeat);
        object->setProperty ("heardBpm", heard ? a.heardBpm : a.bpm);
        object->setProperty ("heardFirst", heard ? a.heardFirst : a.firstBeat);
        object->setProperty ("snap", a.snap ? 2 : 0);
        object->setProperty ("key", a.key);
        object->setProperty ("camelot", a.camelot);
        object->setProperty ("loudness", (double) a.loudness);
        object->setProperty ("autoGain", (double) a.autoGain);
        return juce::var (object);
    }

    bool readWave (const juce::File& file, std::vector<WaveBin>& wave)
    {
        const auto waveFile = cacheWave (file);
        if (! waveFile.existsAsFile() || waveFile.getSize() > kMaxWave)
            return false;
        juce::MemoryBlock bytes;
        if (! waveFile.loadFileAsData (bytes))
            return false;
        // Whole bins only: a file of 10 bytes gives 3 bins and the last byte is dropped. The raw
        // copy below relies on WaveBin being exactly three bytes.
        const auto count = bytes.getSize() / sizeof (WaveBin);
        wave.resize (count);
        if (count > 0)
            std::memcpy (wave.data(), bytes.getData(), count * sizeof (WaveBin));
        return true;
    }

    // Both cache files; the caller holds the track's cache lock.
    void writeBoth (const juce::File& file, const Analysis& analysis, const TrackMemory& memory,
                    double seconds, const juce::String& title, const juce::String& artist)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("file", file.getFullPathName());
        object->setProperty ("analysis", analysisToVar (analysis));
        object->setProperty ("memory", memory.toVar());
        object->setProperty ("seconds", seconds);
        object->setProperty ("title", title);
        object->setProperty ("artist", artist);
        replaceWithJson (cacheJson (file), juce::var (object));

        const auto waveFile = cacheWave (file);
        // Without a waveform the old file goes, or readWave would pair it with the new analysis. A
        // later readCache that asks for the waveform then returns false.
        if (analysis.wave.empty())
            waveFile.deleteFile();
        else
            replaceWithBytes (waveFile, analysis.wave.data(), analysis.wave.size() * sizeof (WaveBin),
                              Durability::cache);
    }

    // The cache file's root object for an edit in place, or null.
    juce::DynamicObject::Ptr objectToEdit (const juce::File& file)
    {
        auto root = parseJson (readText (cacheJson (file), kMaxCacheJson));
        return root.getDynamicObject();
    }

    enum class MemoryEdit { written, same, noFile, failed };

    // Puts the cue points into the track's cache file; `unlessSame`: leaves
    // a file that holds them already untouched (no rewrite, no sync).
    MemoryEdit editMemory (const juce::File& file, const TrackMemory& memory, bool unlessSame)
    {
        // Held from the read to the replacement, so two edits of one track can't both start from
        // the same old file and lose one of the changes.
        const std::lock_guard<std::mutex> hold (cacheLockFor (file));
        auto object = objectToEdit (file);
        // An absent file and one that doesn't parse to an object both end here: cue points alone
        // don't create a cache file.
        if (object == nullptr)
            return MemoryEdit::noFile;
        if (unlessSame && sameMemory (memoryFromVar (object->getProperty ("memory")), memory))
            return MemoryEdit::same;
        object->setProperty ("memory", memory.toVar());
        return replaceWithJson (cacheJson (file), juce::var (object.get())) ? MemoryEdit::written : MemoryEdit::failed;
    }
}

juce::File Library::cacheFolder()
{
    return libraryFolder().getParentDirectory().getChildFile ("Analysis");
}

bool Library::readCache (const juce::File& file, Analysis& analysis, TrackMemory& memory,
                         double& seconds, juce::String& title, juce::String& artist, bool withWave)
{
    const auto root = parseJson (readText (cacheJson (file), kMaxCacheJson));
    if (! root.isObject())
        return false;

    // Replaces the whole Analysis, so a waveform the caller had in it is dropped even when
    // withWave is false.
    analysis = analysisFromVar (root.getProperty ("analysis", {}));
    memory = memoryFromVar (root.getProperty ("memory", {}));
    // finiteOr comes first because NaN would pass through jlimit, whose comparisons are both false
    // for it.
    seconds = juce::jlimit (0.0, importer::detail::kMaxSeconds, finiteOr (root.getProperty ("seconds", 0.0), 0.0));
    title = root.getProperty ("title", {}).toString();
    artist = root.getProperty ("artist", {}).toString();

    if (! withWave)
        return true;
    // When this returns false the other outputs are already filled; the early return above leaves
    // them as they were.
    return readWave (file, analysis.wave);
}

void Library::writeCache (const juce::File& file, const Analysis& analysis, const TrackMemory& memory,
                          double seconds, const juce::String& title, const juce::String& artist)
{
    const std::lock_guard<std::mutex> hold (cacheLockFor (file));
    writeBoth (file, analysis, memory, seconds, title, artist);
}

bool Library::writeMemory (const juce::File& file, const TrackMemory& memory)
{
    return editMemory (file, memory, false) == MemoryEdit::written;
}

void Library::keepMemory (const juce::File& file, const TrackMemory& memory)
{
    // The job holds its own copies of file and memory, so it doesn't depend on the caller's
    // objects. A track without a cache file gives no message; only a failed write does.
    writer->post (file.getFullPathName(), [file, memory]
    {
        if (editMemory (file, memory, true) == MemoryEdit::failed)
            return "could not save the cue points of " + file.getFileName();
        return juce::String();
    });
}

bool Library::writeGrid (const juce::File& file, double bpm, double firstBeat)
{
    const std::lock_guard<std::mutex> hold (cacheLockFor (file));
    auto object = objectToEdit (file);
    if (object == nullptr)
        return false;
    auto* analysis = object->getProperty ("analysis").getDynamicObject();
    if (analysis == nullptr)
        return false;
    // The first change of grid saves the previous one as the heard grid, and later changes leave
    // that alone: with bpm 128 stored and no heardBpm, writing 64 and then 100 still leaves
    // heardBpm at 128.
    if (! analysis->hasProperty ("heardBpm"))
    {
        analysis->setProperty ("heardBpm", analysis->getProperty ("bpm"));
        analysis->setProperty ("heardFirst", analysis->getProperty ("firstBeat"));
    }
    analysis->setProperty ("bpm", bpm);
    analysis->setProperty ("firstBeat", firstBeat);
    return replaceWithJson (cacheJson (file), juce::var (object.get()));
}

namespace libfiles
{
TrackMemory writeCacheKeepingNewerCues (const juce::File& file, const Analysis& analysis,
                                        const TrackMemory& memory,
                                        const std::optional<TrackMemory>& before,
                                        double seconds, const juce::String& title,
                                        const juce::String& artist)
{
    const std::lock_guard<std::mutex> hold (cacheLockFor (file));
    auto written = memory;
    // With no before, stored cues win outright; the analyser calls it so after finding no readable
    // cache at its start. With before given, they win only if they changed since: before at cue 0,
    // stored at 12.5 and memory at 0 gives 12.5.
    if (auto now = storedMemory (file))
        if (! before.has_value() || ! sameMemory (*now, *before))
            written = *now;
    // writeBoth and not writeCache: the lock is already held here, and one thread can't take a
    // std::mutex twice.
    writeBoth (file, analysis, written, seconds, title, artist);
    return written;
}
} // namespace libfiles

} // namespace corandel
