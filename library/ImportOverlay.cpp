// The import overlay: grids and cue points from other DJ programs, kept in
// "imported.json" and laid over every fresh analysis of their tracks.

#include "library/ImportOverlay.h"

#include "library/JsonObjectText.h"
#include "library/Library.h"
#include "library/LibraryFiles.h"

#include <cmath>

namespace corandel
{
using namespace libfiles;

namespace
{
    juce::File overlayFile()  { return Library::libraryFolder().getChildFile ("imported.json"); }

    // Only a JSON number counts: a string or a boolean would read as 0 or 1,
    // a cue point or grid nobody set.
    double finiteOr (const juce::var& value, double fallback)
    {
        if (! (value.isInt() || value.isInt64() || value.isDouble()))
            return fallback;
        const auto d = (double) value;
        // The reader turns a number such as 1e999 into infinity, which is no tempo or position, so
        // it gives way to the fallback too.
        return std::isfinite (d) ? d : fallback;
    }

    // A partial record still gives a track: each field that is absent or no number falls back on
    // its own, to 0 for the tempo and to -1 for a position.
    ImportTrack recordFrom (const juce::String& path, const json::Value& value)
    {
        ImportTrack track;
        track.path = juce::File (path);
        track.bpm = finiteOr (value.property ("bpm", 0.0), 0.0);
        track.firstBeat = finiteOr (value.property ("first", -1.0), -1.0);
        track.cue = finiteOr (value.property ("cue", -1.0), -1.0);
        const auto* hot = value.find ("hot");
        if (const auto* items = hot != nullptr ? hot->items() : nullptr)
            for (size_t i = 0; i < std::min<size_t> (8, items->size()); ++i)
                track.hot[i] = finiteOr ((*items)[i].toVar(), -1.0);
        return track;
    }

    juce::var recordToVar (const ImportTrack& track)
    {
        auto* object = new juce::DynamicObject();
        // Tempo and first beat are kept only as a pair; without both, neither is written, and
        // reading the file back gives 0 and -1, no grid.
        if (track.bpm > 0 && track.firstBeat >= 0)
        {
            object->setProperty ("bpm", track.bpm);
            object->setProperty ("first", track.firstBeat);
        }
        if (track.cue >= 0)
            object->setProperty ("cue", track.cue);
        juce::Array<juce::var> hot;
        // All eight slots are written, since a cue's place in the list is its slot: a single cue
        // in the third gives -1, -1, its time and then five more -1.
        for (double h : track.hot)
            hot.add (h >= 0 ? h : -1.0);
        object->setProperty ("hot", hot);
        return juce::var (object);
    }
}

Pending& pending()
{
    static Pending instance;
    return instance;
}

void Pending::load()
{
    const std::lock_guard<std::mutex> once (reading);   // a second caller waits for the first one's result
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (loaded)
            return;
    }

    std::map<juce::String, ImportTrack> read;
    const auto file = overlayFile();
    if (file.existsAsFile())
    {
        bool intact = false;
        const auto root = readJsonLenient (file, kMaxListFile, intact);
        if (! intact)
            keepDamagedCopy (file);
        if (const auto* members = root.members())
            for (const auto& [name, value] : *members)
                if (const auto path = json::nameText (name); juce::File::isAbsolutePath (path))
                    read.insert_or_assign (read.end(), path, recordFrom (path, value));   // in the map's order: no search
    }

    const std::lock_guard<std::mutex> hold (lock);
    if (tracks.empty())
        tracks.swap (read);
    else
        tracks.merge (read);   // records merged meanwhile are newer
    // Set together with the records, so whoever sees it true under `lock` also sees the file's
    // tracks.
    loaded = true;
}

void Pending::mergeStarted()
{
    const std::lock_guard<std::mutex> hold (lock);
    ++mergesOnTheirWay;
}

void Pending::mergeDone()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        --mergesOnTheirWay;
    }
    merged.notify_all();
}

void Pending::waitForMerges (std::unique_lock<std::mutex>& hold)
{
    // Waiting gives `lock` up so that the merge can fill `tracks`; anything looked up there before
    // the call may be out of date after it.
    merged.wait (hold, [this] { return mergesOnTheirWay == 0; });
}

Pending::Snapshot Pending::snapshot()
{
    juce::MemoryOutputStream out;
    JsonObjectText object (out, 0);
    // An empty name would stop the reader with an error and lose the records after it, so such a
    // track is left out.
    for (const auto& [path, track] : tracks)
        if (path.isNotEmpty())
            object.add (path, *recordToVar (track).getDynamicObject());
    object.close();
    return { out.toString(), ++taken };
}

bool Pending::write (const Snapshot& snapshot)
{
    const std::lock_guard<std::mutex> hold (writing);
    // Snapshots may arrive here in another order than they were taken: with 6 on disk already, 5
    // is skipped and counts as done.
    if (snapshot.sequence <= written)
        return true;   // a later state is on disk already
    written = snapshot.sequence;
    return replaceWithBytes (overlayFile(), snapshot.text.toRawUTF8(), snapshot.text.getNumBytesAsUTF8());
}

void Library::applyImported (const juce::File& file, Analysis& analysis, TrackMemory& memory)
{
    auto& overlay = pending();
    // Comes before `lock` is taken, because load takes that mutex itself and would deadlock.
    overlay.load();
    std::unique_lock<std::mutex> hold (overlay.lock);
    overlay.waitForMerges (hold);   // an import just made may bring this track's record

    const auto found = overlay.tracks.find (file.getFullPathName());
    if (found == overlay.tracks.end())
        return;
    // A reference into the map, good only under the lock, so `hold` keeps it to the end.
    const auto& record = found->second;

    if (record.bpm > 1 && record.firstBeat >= 0)
    {
        analysis.bpm = record.bpm;
        analysis.firstBeat = record.firstBeat;
    }
    // Unlike the grid, cues only fill gaps. A cue at 0 counts as unset here, whereas a hot cue at
    // 0 stays.
    if (memory.cue <= 0 && record.cue >= 0)
        memory.cue = record.cue;
    for (int i = 0; i < 8; ++i)
        if (memory.hot[i] < 0 && record.hot[i] >= 0)
            memory.hot[i] = record.hot[i];
}

} // namespace corandel
