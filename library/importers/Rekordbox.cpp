#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <map>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    const char* const kNotRekordbox = "this is not a rekordbox XML (File > Export Collection in xml format)";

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

    void readTracks (const juce::XmlElement& collection, ImportResult& result, TrackIds& ids)
    {
        for (auto* e = collection.getFirstChildElement(); e != nullptr; e = e->getNextElement())
        {
            if (! isNamed (*e, "TRACK"))
                continue;

            ImportTrack track;
            track.path = fromFileUrl (e->getStringAttribute ("Location"));
            if (track.path.getFullPathName().isEmpty())
                continue;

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
    }

    // Folders nest only as deep as the parser accepted.
    void walkPlaylists (const juce::XmlElement& element, const juce::String& path,
                        const TrackIds& ids, std::vector<ImportCrate>& crates)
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
                walkPlaylists (*node, topRoot ? juce::String() : full, ids, crates);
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
                juce::String entryPath;
                if (keysAreLocations)
                    entryPath = fromFileUrl (key).getFullPathName();
                else if (const auto found = ids.find (key); found != ids.end())
                    entryPath = found->second.getFullPathName();
                if (entryPath.isNotEmpty())
                    crate.paths.add (entryPath);
            }
            crates.push_back (std::move (crate));
        }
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
    bool tooDeep = false;
    const auto root = parseXml (text, tooDeep);
    if (tooDeep)
        return failed ("the file nests its elements too deeply to be read");
    if (root == nullptr || ! isNamed (*root, "DJ_PLAYLISTS"))
        return failed (kNotRekordbox);

    ImportResult result;
    result.source = "rekordbox";

    TrackIds ids;
    if (const auto* collection = firstChild (*root, "COLLECTION"))
        readTracks (*collection, result, ids);

    if (const auto* playlists = firstChild (*root, "PLAYLISTS"))
        walkPlaylists (*playlists, {}, ids, result.crates);

    result.missing = countMissing (result);
    return result;
}

} // namespace corandel::importer
