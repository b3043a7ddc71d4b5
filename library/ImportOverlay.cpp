// The import overlay: grids and cue points from other DJ programs, kept in
// "imported.json" and laid over every fresh analysis of their tracks.

#include "library/ImportOverlay.h"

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
        return std::isfinite (d) ? d : fallback;
    }

    ImportTrack recordFromVar (const juce::String& path, const juce::var& value)
    {
        ImportTrack track;
        track.path = juce::File (path);
        track.bpm = finiteOr (value.getProperty ("bpm", 0.0), 0.0);
        track.firstBeat = finiteOr (value.getProperty ("first", -1.0), -1.0);
        track.cue = finiteOr (value.getProperty ("cue", -1.0), -1.0);
        if (const auto* hot = value.getProperty ("hot", {}).getArray())
            for (int i = 0; i < juce::jmin (8, hot->size()); ++i)
                track.hot[i] = finiteOr (hot->getReference (i), -1.0);
        return track;
    }

    juce::var recordToVar (const ImportTrack& track)
    {
        auto* object = new juce::DynamicObject();
        if (track.bpm > 0 && track.firstBeat >= 0)
        {
            object->setProperty ("bpm", track.bpm);
            object->setProperty ("first", track.firstBeat);
        }
        if (track.cue >= 0)
            object->setProperty ("cue", track.cue);
        juce::Array<juce::var> hot;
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
    if (loaded)
        return;
    loaded = true;

    const auto file = overlayFile();
    if (! file.existsAsFile())
        return;
    bool intact = false;
    const auto root = parseJsonLenient (readText (file, kMaxListFile), intact);
    if (! intact)
        keepDamagedCopy (file);
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return;
    for (const auto& property : object->getProperties())
    {
        const auto path = property.name.toString();
        if (juce::File::isAbsolutePath (path))
            tracks[path] = recordFromVar (path, property.value);
    }
}

bool Pending::save() const
{
    auto* object = new juce::DynamicObject();
    for (const auto& [path, track] : tracks)
        if (path.isNotEmpty())
            object->setProperty (path, recordToVar (track));
    return replaceWithJson (overlayFile(), juce::var (object));
}

void Library::applyImported (const juce::File& file, Analysis& analysis, TrackMemory& memory)
{
    auto& overlay = pending();
    const std::lock_guard<std::mutex> hold (overlay.lock);
    overlay.load();

    const auto found = overlay.tracks.find (file.getFullPathName());
    if (found == overlay.tracks.end())
        return;
    const auto& record = found->second;

    if (record.bpm > 1 && record.firstBeat >= 0)
    {
        analysis.bpm = record.bpm;
        analysis.firstBeat = record.firstBeat;
    }
    if (memory.cue <= 0 && record.cue >= 0)
        memory.cue = record.cue;
    for (int i = 0; i < 8; ++i)
        if (memory.hot[i] < 0 && record.hot[i] >= 0)
            memory.hot[i] = record.hot[i];
}

} // namespace corandel
