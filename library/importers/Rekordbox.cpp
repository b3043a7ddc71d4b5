#include "library/Folders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <map>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    const char* const kNotRekordbox = "this is not a rekordbox XML (File > Export Collection in xml format)";
    const char* const kLocationTooLong = "a track's location is too long to be a file path (over 16 KB)";

    // A path is at most 4096 bytes; a longer location is a hostile file.
    bool tooLong (const juce::String& location)
    {
        return location.length() > kMaxLocationChars;
    }

    using TrackIds = std::map<juce::String, juce::File>;

    ImportResult failed (const juce::String& error)
    {
        ImportResult result;
        result.source = "rekordbox";
        result.error = error;
        return result;
    }

    void readTempo (const juce::XmlElement& trackElement, ImportTrack& track)
    {
        const auto* tempo = firstChild (trackElement, "TEMPO");
        if (tempo == nullptr)
            return;
        if (tempo->hasAttribute ("Bpm"))
            track.bpm = saneBpm (leadingDouble (tempo->getStringAttribute ("Bpm")));
        if (tempo->hasAttribute ("Inizio"))
            track.firstBeat = sanePosition (leadingDouble (tempo->getStringAttribute ("Inizio")));
    }

    void readMark (const juce::XmlElement& mark, ImportTrack& track)
    {
        const int num = mark.hasAttribute ("Num") ? leadingInt (mark.getStringAttribute ("Num")) : -1;
        if (! mark.hasAttribute ("Start"))
            return;
        const double start = sanePosition (leadingDouble (mark.getStringAttribute ("Start")));
        if (start < 0)
            return;

        if (num >= 0 && num < 8)
            track.hot[num] = start;
        else if (num == -1 && track.cue < 0
                 && (! mark.hasAttribute ("Type") || leadingInt (mark.getStringAttribute ("Type")) == 0))
            track.cue = start;   // the first memory cue wins
    }

    // False when a location is too long to be read.
    bool readTracks (const juce::XmlElement& collection, const juce::Array<juce::File>& drives,
                     ImportResult& result, TrackIds& ids)
    {
        for (auto* e = collection.getFirstChildElement(); e != nullptr; e = e->getNextElement())
        {
            if (! isNamed (*e, "TRACK"))
                continue;

            const auto text = e->getStringAttribute ("Location");
            if (tooLong (text))
                return false;
            // A location of another computer that names no file here stays,
            // with no path, and counts as missing.
            const auto location = resolveLocation (text, drives);
            if (! location.names)
                continue;
            ImportTrack track;
            track.path = location.file;

            ids[e->getStringAttribute ("TrackID")] = track.path;
            track.comment = e->getStringAttribute ("Comments").trim();

            const auto colour = e->getStringAttribute ("Colour");
            if (colour.isNotEmpty())
                track.colour = tagColourFromRgb ((juce::uint32) colour.getHexValue32());

            readTempo (*e, track);
            for (auto* mark = e->getFirstChildElement(); mark != nullptr; mark = mark->getNextElement())
                if (isNamed (*mark, "POSITION_MARK"))
                    readMark (*mark, track);

            result.tracks.push_back (std::move (track));
        }
        return true;
    }

    // Folders nest only as deep as the parser accepted. False when a
    // location is too long to be read.
    bool walkPlaylists (const juce::XmlElement& element, const juce::String& path, const TrackIds& ids,
                        const juce::Array<juce::File>& drives, std::vector<ImportCrate>& crates)
    {
        for (auto* node = element.getFirstChildElement(); node != nullptr; node = node->getNextElement())
        {
            if (! isNamed (*node, "NODE"))
                continue;

            const auto name = node->getStringAttribute ("Name");
            const auto full = path.isEmpty() ? name : path + " / " + name;

            if (! node->hasAttribute ("Type") || leadingInt (node->getStringAttribute ("Type")) == 0)
            {
                const bool topRoot = path.isEmpty() && name == "ROOT";
                if (! walkPlaylists (*node, topRoot ? juce::String() : full, ids, drives, crates))
                    return false;
                continue;
            }

            const bool keysAreLocations = leadingInt (node->getStringAttribute ("KeyType")) == 1;
            ImportCrate crate;
            crate.name = full;
            for (auto* entry = node->getFirstChildElement(); entry != nullptr; entry = entry->getNextElement())
            {
                if (! isNamed (*entry, "TRACK"))
                    continue;
                const auto key = entry->getStringAttribute ("Key");
                if (keysAreLocations && tooLong (key))
                    return false;
                juce::String entryPath;
                if (keysAreLocations)
                    entryPath = resolveLocation (key, drives).file.getFullPathName();
                else if (const auto found = ids.find (key); found != ids.end())
                    entryPath = found->second.getFullPathName();
                if (entryPath.isNotEmpty())
                    crate.paths.add (entryPath);
            }
            crates.push_back (std::move (crate));
        }
        return true;
    }
}

ImportResult rekordboxXml (const juce::File& xml)
{
    if (! xml.existsAsFile())
        return failed ("no file");

    juce::String text, error;
    if (! loadText (xml, kMaxCollectionBytes, text, error))
        return failed (error);
    return rekordboxXmlText (text);
}

ImportResult rekordboxXmlText (const juce::String& text)
{
    juce::String refusal;
    const auto root = parseXml (text, refusal);
    if (refusal.isNotEmpty())
        return failed (refusal);
    if (root == nullptr || ! isNamed (*root, "DJ_PLAYLISTS"))
        return failed (kNotRekordbox);

    ImportResult result;
    result.source = "rekordbox";

    const auto drives = mountedDrives();
    TrackIds ids;
    const auto* collection = firstChild (*root, "COLLECTION");
    const auto* playlists = firstChild (*root, "PLAYLISTS");
    if ((collection != nullptr && ! readTracks (*collection, drives, result, ids))
        || (playlists != nullptr && ! walkPlaylists (*playlists, {}, ids, drives, result.crates)))
        return failed (kLocationTooLong);

    result.missing = countMissing (result);
    return result;
}

} // namespace corandel::importer
