#include "library/Folders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <cmath>
#include <map>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    const char* const kNotTraktor = "this is not a Traktor collection (collection.nml)";

    using TrackKeys = std::map<juce::String, juce::File>;

    ImportResult failed (const juce::String& error)
    {
        ImportResult result;
        result.source = "Traktor";
        result.error = error;
        return result;
    }

    void readCue (const juce::XmlElement& cue, ImportTrack& track)
    {
        const int type = leadingInt (cue.getStringAttribute ("TYPE"));
        const int slot = cue.hasAttribute ("HOTCUE") ? leadingInt (cue.getStringAttribute ("HOTCUE")) : -1;
        const double seconds = leadingDouble (cue.getStringAttribute ("START")) / 1000.0;
        if (! std::isfinite (seconds) || seconds > kMaxSeconds)
            return;

        if (type == 4)
        {
            if (track.firstBeat < 0)
                track.firstBeat = seconds;   // the first grid marker wins
            return;
        }
        if (slot >= 0 && slot < 8)
            track.hot[slot] = seconds;
        if (type == 3 && track.cue < 0)
            track.cue = seconds;
    }

    void readEntry (const juce::XmlElement& entry, const juce::XmlElement& location,
                    const juce::Array<juce::File>& drives, ImportResult& result, TrackKeys& keys)
    {
        const auto volume = location.getStringAttribute ("VOLUME");
        const auto dir = location.getStringAttribute ("DIR");
        const auto file = location.getStringAttribute ("FILE");

        ImportTrack track;
        track.path = traktorFile (volume, dir, file, drives);
        keys[volume + dir + file] = track.path;

        if (const auto* info = firstChild (entry, "INFO"))
        {
            track.comment = info->getStringAttribute ("COMMENT").trim();
            const int colour = leadingInt (info->getStringAttribute ("COLOR"));
            if (colour >= 1 && colour <= 7)
                track.colour = colour;
        }
        if (const auto* tempo = firstChild (entry, "TEMPO"))
            track.bpm = saneBpm (leadingDouble (tempo->getStringAttribute ("BPM")));

        for (auto* cue = entry.getFirstChildElement(); cue != nullptr; cue = cue->getNextElement())
            if (isNamed (*cue, "CUE_V2"))
                readCue (*cue, track);

        result.tracks.push_back (std::move (track));
    }

    ImportCrate readPlaylist (const juce::XmlElement& node, const juce::String& name, const TrackKeys& keys)
    {
        ImportCrate crate;
        crate.name = name;
        const auto* playlist = firstChild (node, "PLAYLIST");
        if (playlist == nullptr)
            return crate;
        for (auto* entry = playlist->getFirstChildElement(); entry != nullptr; entry = entry->getNextElement())
        {
            if (! isNamed (*entry, "ENTRY"))
                continue;
            const auto* key = firstChild (*entry, "PRIMARYKEY");
            if (key == nullptr)
                continue;
            const auto found = keys.find (key->getStringAttribute ("KEY"));
            if (found != keys.end() && found->second.getFullPathName().isNotEmpty())
                crate.paths.add (found->second.getFullPathName());
        }
        return crate;
    }

    // Folders nest only as deep as the parser accepted.
    void walkPlaylists (const juce::XmlElement& element, const juce::String& path,
                        const TrackKeys& keys, std::vector<ImportCrate>& crates)
    {
        for (auto* node = element.getFirstChildElement(); node != nullptr; node = node->getNextElement())
        {
            if (! isNamed (*node, "NODE"))
                continue;

            const auto name = node->getStringAttribute ("NAME");
            const auto full = path.isEmpty() ? name : path + " / " + name;

            if (node->getStringAttribute ("TYPE") == "FOLDER")
            {
                if (const auto* sub = firstChild (*node, "SUBNODES"))
                    walkPlaylists (*sub, name == "$ROOT" ? juce::String() : full, keys, crates);
                continue;
            }
            if (name.startsWithChar ('_'))
                continue;   // Traktor's own lists (_LOOPS, _RECORDINGS)
            crates.push_back (readPlaylist (*node, full, keys));
        }
    }
}

namespace detail
{

juce::File traktorFile (const juce::String& volume, const juce::String& dir, const juce::String& file,
                        const juce::Array<juce::File>& drives)
{
    const auto path = dir.replace ("/:", "/") + file;
    // A path that is not absolute, or climbs with "..", names nothing here.
    if (! path.startsWithChar ('/'))
        return {};
    const auto plain = fileFromPath (path);
    if (plain == juce::File() || plain.existsAsFile() || volume.isEmpty())
        return plain;

    // Another drive: the mounted drive of that name first, then, for a
    // drive not mounted under its own name, the others; only below them.
    if (volume == "." || volume == ".." || volume.containsAnyOf ("/\\"))
        return plain;
    const auto onDrive = fileOnDrives (path, drives, volume);
    return onDrive != juce::File() ? onDrive : plain;
}

} // namespace detail

ImportResult traktorNml (const juce::File& nml)
{
    if (! nml.existsAsFile())
        return failed ("no collection.nml");

    juce::String text, error;
    if (! loadText (nml, kMaxCollectionBytes, text, error))
        return failed (error);
    return traktorNmlText (text);
}

ImportResult traktorNmlText (const juce::String& text)
{
    juce::String refusal;
    const auto root = parseXml (text, refusal);
    if (refusal.isNotEmpty())
        return failed (refusal);
    if (root == nullptr || ! isNamed (*root, "NML"))
        return failed (kNotTraktor);

    ImportResult result;
    result.source = "Traktor";

    TrackKeys keys;
    if (const auto* collection = firstChild (*root, "COLLECTION"))
    {
        const auto drives = mountedDrives();
        for (auto* entry = collection->getFirstChildElement(); entry != nullptr; entry = entry->getNextElement())
        {
            if (! isNamed (*entry, "ENTRY"))
                continue;
            if (const auto* location = firstChild (*entry, "LOCATION"))
                readEntry (*entry, *location, drives, result, keys);
        }
    }

    if (const auto* playlists = firstChild (*root, "PLAYLISTS"))
        walkPlaylists (*playlists, {}, keys, result.crates);

    result.missing = countMissing (result);
    return result;
}

} // namespace corandel::importer
