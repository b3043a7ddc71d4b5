/*
 * Turns a Traktor collection, from a file or from text, into tracks with cues and crates in one
 * pass over its XML. The reader calls Collection's start and end as elements open and close, and a
 * stack of frames tells what an element means where it stands. A finished entry is resolved to a
 * file and recorded under its key, the run of volume, folder and file name that playlists use to
 * name it. Playlist entries read before the collection has ended wait for finish(), which is
 * called only after a complete read; other outcomes give an error without tracks.
 */
#include "intake/Utf8.h"
#include "library/Folders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"
#include "library/importers/XmlStream.h"

#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    const char* const kNotTraktor = "this is not a Traktor collection (collection.nml)";

    ImportResult failed (const juce::String& error)
    {
        ImportResult result;
        result.source = "Traktor";
        result.error = error;
        return result;
    }

    void readCue (const XmlAttributes& cue, ImportTrack& track)
    {
        const char* typeText = cue.find ("TYPE");
        const char* slotText = cue.find ("HOTCUE");
        const char* startText = cue.find ("START");
        const int type = typeText != nullptr ? leadingInt (typeText) : 0;
        const int slot = slotText != nullptr ? leadingInt (slotText) : -1;
        // START counts milliseconds: 1500.0 becomes 1.5 seconds. NaN compares false with the
        // limit, so it takes a test of its own.
        const double seconds = (startText != nullptr ? leadingDouble (startText) : 0.0) / 1000.0;
        if (! std::isfinite (seconds) || seconds > kMaxSeconds)
            return;

        // Returning here keeps a grid marker out of the hot cues, even when it carries a slot:
        // TYPE 4 with HOTCUE 0 sets firstBeat alone.
        if (type == 4)
        {
            if (track.firstBeat < 0)
                track.firstBeat = seconds;   // the first grid marker wins
            return;
        }
        if (slot >= 0 && slot < 8)
            track.hot[slot] = seconds;
        // Not an else: TYPE 3 with HOTCUE 2 fills both hot[2] and the cue. A cue already set
        // stays, while a repeated hot slot takes the last.
        if (type == 3 && track.cue < 0)
            track.cue = seconds;
    }

    void readInfo (const XmlAttributes& info, ImportTrack& track)
    {
        track.comment = info.text ("COMMENT").trim();
        const char* colourText = info.find ("COLOR");
        const int colour = colourText != nullptr ? leadingInt (colourText) : 0;
        if (colour >= 1 && colour <= 7)
            track.colour = colour;
    }

    // The collection's elements as they stream past, as the rekordbox
    // reader takes them: gathered into tracks and crates, entries whose
    // tracks come later waiting for the end of the collection.
    class Collection final : public XmlVisitor
    {
    public:
        // `documentBytes` bounds the room the collection's stated count takes.
        Collection (const std::function<bool()>& stopAsked, std::int64_t documentBytes)
            : stop (stopAsked), drives (mountedDrives()), bytes (documentBytes) {}

        void start (std::string_view name, int depth, const XmlAttributes& a) override
        {
            auto* parent = frames.empty() ? nullptr : &frames.back();
            // Whatever is not recognised becomes other, and so does everything below it, so an
            // ENTRY inside an unknown element is never taken for a track.
            Frame frame { depth == 1 ? Kind::root : Kind::other, {}, -1 };
            switch (parent != nullptr ? parent->kind : Kind::other)
            {
                case Kind::root:
                    if (! collectionSeen && isNamed (name, "COLLECTION"))
                    {
                        frame.kind = Kind::collection, collectionSeen = true;
                        if (const char* entries = a.find ("ENTRIES"))
                            gathered.expect (leadingInt (entries), bytes);
                    }
                    else if (! playlistsSeen && isNamed (name, "PLAYLISTS"))
                        frame.kind = Kind::nodes, playlistsSeen = true;
                    break;
                case Kind::collection:
                    if (isNamed (name, "ENTRY"))
                    {
                        frame.kind = Kind::entry;
                        // Nothing may leak from the entry before: endEntry() moved that track out,
                        // and an ENTRY with no LOCATION must end without one.
                        track = {};
                        location.reset();
                        infoSeen = tempoSeen = false;
                    }
                    break;
                case Kind::entry:
                    entryPart (name, a);
                    break;
                case Kind::nodes:
                    if (isNamed (name, "NODE"))
                        frame = node (a, parent->path);
                    break;
                case Kind::folder:
                case Kind::playlistNode:
                case Kind::entryOfPlaylist:
                    frame = firstPart (name, a, *parent);
                    break;
                case Kind::playlist:
                    if (isNamed (name, "ENTRY"))
                        frame = { Kind::entryOfPlaylist, {}, parent->crate };
                    break;
                case Kind::other:
                    break;
            }
            // Pushed last: growing the vector may move its frames, and parent points at one of
            // them.
            frames.push_back (std::move (frame));
        }

        bool end (std::string_view, int) override
        {
            const auto kind = frames.back().kind;
            frames.pop_back();
            if (kind == Kind::collection)
                collectionDone = true;
            if (kind != Kind::entry)
                return true;
            // An entry without LOCATION has neither path nor key, so it is dropped.
            if (location.has_value())
                endEntry();
            return ! stop || ! stop();
        }

        ImportResult finish()
        {
            // COLLECTION and PLAYLISTS are siblings, so a crate's keys either all waited or were
            // all looked up as they were read; the order of its tracks holds both ways.
            for (const auto& [crate, key] : waiting)
                addByKey (gathered.crates[(size_t) crate], key);
            keys = {};
            waiting = {};
            return gathered.take ("Traktor");
        }

    private:
        // The same name differs by place: ENTRY is a track below collection and a reference to one
        // below playlist.
        enum class Kind { other, root, collection, entry, nodes, folder, playlistNode, playlist, entryOfPlaylist };
        struct Frame
        {
            Kind kind;
            juce::String path;   // a folder's: the names of the playlists below it
            int crate;           // a playlist's index in crates
            bool partSeen = false;   // the first SUBNODES, PLAYLIST or PRIMARYKEY is taken
        };
        struct Where
        {
            juce::String volume, dir, file;
        };

        // A copy of its own: traktorNmlText() passes a temporary that is gone once the constructor
        // returns.
        const std::function<bool()> stop;
        const juce::Array<juce::File> drives;
        const std::int64_t bytes;
        FileProbe probe;
        std::vector<Frame> frames;
        bool collectionSeen = false, collectionDone = false, playlistsSeen = false;

        ImportTrack track;
        std::optional<Where> location;
        bool infoSeen = false, tempoSeen = false;
        Gathered gathered;
        // VOLUME + DIR + FILE as written -> the track's path.
        struct KeyHash
        {
            using is_transparent = void;
            // Transparent, along with equal_to<>, so a key can be looked up as a view with no
            // string built; equal text hashes the same as string or view.
            std::size_t operator() (std::string_view key) const { return std::hash<std::string_view>() (key); }
        };
        std::unordered_map<std::string, juce::String, KeyHash, std::equal_to<>> keys;
        // The crate's index and the key as written; an index stays good as crates grows.
        std::vector<std::pair<int, std::string>> waiting;

        void entryPart (std::string_view name, const XmlAttributes& a)
        {
            // The first LOCATION, INFO and TEMPO of an entry count and later ones are passed over;
            // each CUE_V2 is read.
            if (! location.has_value() && isNamed (name, "LOCATION"))
                location.emplace (Where { a.text ("VOLUME"), a.text ("DIR"), a.text ("FILE") });
            else if (! infoSeen && isNamed (name, "INFO"))
                readInfo (a, track), infoSeen = true;
            else if (! tempoSeen && isNamed (name, "TEMPO"))
            {
                const char* bpm = a.find ("BPM");
                track.bpm = saneBpm (bpm != nullptr ? leadingDouble (bpm) : 0.0);
                tempoSeen = true;
            }
            else if (isNamed (name, "CUE_V2"))
                readCue (a, track);
        }

        void endEntry()
        {
            const auto where = traktorLocation (location->volume, location->dir, location->file, drives, probe);
            track.path = where.file;
            // Done before the track is moved away. VOLUME Music, DIR /:Sets/: and FILE a.mp3 make
            // the key Music/:Sets/:a.mp3; a repeated key takes the later path, though both tracks
            // are gathered.
            keys.insert_or_assign (keyOf (*location), track.path.getFullPathName());
            gathered.missing += where.found ? 0 : 1;
            gathered.tracks.push_back (std::move (track));
            location.reset();
        }

        Frame node (const XmlAttributes& a, const juce::String& path)
        {
            const auto name = a.text ("NAME");
            // Club below $ROOT is named Club, since $ROOT passes on an empty path, and Warm inside
            // it becomes Club / Warm.
            const auto full = path.isEmpty() ? name : path + " / " + name;
            if (a.bytes ("TYPE") == "FOLDER")
                return { Kind::folder, name == "$ROOT" ? juce::String() : full, -1 };
            if (name.startsWithChar ('_'))
                return { Kind::other, {}, -1 };   // Traktor's own lists (_LOOPS, _RECORDINGS)
            // Any TYPE other than FOLDER ends up here as a playlist. The crate is made before its
            // entries are read, and later frames carry its index.
            gathered.crates.push_back ({ full, {} });
            return { Kind::playlistNode, {}, (int) gathered.crates.size() - 1 };
        }

        // The first SUBNODES of a folder, PLAYLIST of a playlist, or
        // PRIMARYKEY of a playlist's entry.
        Frame firstPart (std::string_view name, const XmlAttributes& a, Frame& parent)
        {
            static constexpr const char* kPart[] = { "SUBNODES", "PLAYLIST", "PRIMARYKEY" };
            const int which = parent.kind == Kind::folder ? 0 : parent.kind == Kind::playlistNode ? 1 : 2;
            if (parent.partSeen || ! isNamed (name, kPart[which]))
                return { Kind::other, {}, -1 };
            // Marked on the parent's frame, so a second part of the same name becomes other and
            // its contents are skipped.
            parent.partSeen = true;
            if (which == 0)
                return { Kind::nodes, parent.path, -1 };
            if (which == 1)
                return { Kind::playlist, {}, parent.crate };
            // The view points into memory the reader reuses after this call, so a key that has to
            // wait is copied into a string.
            const auto key = a.bytes ("KEY");
            if (collectionDone)
                addByKey (gathered.crates[(size_t) parent.crate], key);
            else
                waiting.emplace_back (parent.crate, std::string (key));
            return { Kind::other, {}, -1 };
        }

        static std::string keyOf (const Where& where)
        {
            std::string key;
            for (const auto* part : { &where.volume, &where.dir, &where.file })
                key.append (utf8::bytesOf (*part));
            return key;
        }

        void addByKey (ImportCrate& crate, std::string_view key) const
        {
            // A key no entry had, or one whose location was refused and left an empty path, adds
            // nothing to the crate.
            if (const auto found = keys.find (key); found != keys.end() && found->second.isNotEmpty())
                crate.paths.add (found->second);
        }
    };

    ImportResult imported (const XmlRead& read, Collection& collection)
    {
        return read.outcome == XmlRead::read ? collection.finish() : failed (read.error (kNotTraktor));
    }
}

namespace
{
    // DIR's "/:" separators made "/", and FILE after it, made in one piece:
    // a million tracks in one import.
    juce::String traktorPath (const juce::String& dir, const juce::String& file)
    {
        const auto d = utf8::bytesOf (dir);
        const auto f = utf8::bytesOf (file);
        std::string path;
        path.reserve (d.size() + f.size());
        for (std::size_t i = 0; i < d.size(); ++i)
        {
            path.push_back (d[i]);
            // /:Users/:me/: followed by a.mp3 gives /Users/me/a.mp3; a colon that follows no slash
            // stays.
            if (d[i] == '/' && i + 1 < d.size() && d[i + 1] == ':')
                ++i;
        }
        path.append (f);
        return juce::String::fromUTF8 (path.data(), (int) path.size());
    }
}

namespace detail
{

Location traktorLocation (const juce::String& volume, const juce::String& dir, const juce::String& file,
                          const juce::Array<juce::File>& drives)
{
    FileProbe probe;
    return traktorLocation (volume, dir, file, drives, probe);
}

// An empty Location means the texts name nothing usable. Otherwise a file is returned even when
// none was found, so that the track can still be listed and counted as missing.
Location traktorLocation (const juce::String& volume, const juce::String& dir, const juce::String& file,
                          const juce::Array<juce::File>& drives, FileProbe& probe)
{
    // No path is longer; such a location is hostile.
    if (utf8::bytesOf (dir).size() + utf8::bytesOf (file).size() > (size_t) kMaxLocationChars)
        return {};
    const auto path = traktorPath (dir, file);
    // A path that is not absolute, or climbs with "..", names nothing here.
    if (! path.startsWithChar ('/'))
        return {};
    const auto plain = fileFromPath (path);
    if (plain == juce::File())
        return {};
    if (probe.isRegularFile (plain))
        return { plain, true, true, path };

    // Another drive: the mounted drive of that name first, then, for a
    // drive not mounted under its own name, the others; only below them.
    if (volume.isEmpty() || volume == "." || volume == ".." || volume.containsAnyOf ("/\\"))
        return { plain, true, false, path };
    // VOLUME is a single plain name by now; an empty one, or one holding a slash, was turned back
    // above with the path left as not found.
    const auto onDrive = fileOnDrives (path, drives, volume, probe);
    return onDrive != juce::File() ? Location { onDrive, true, true, path } : Location { plain, true, false, path };
}

juce::File traktorFile (const juce::String& volume, const juce::String& dir, const juce::String& file,
                        const juce::Array<juce::File>& drives)
{
    return traktorLocation (volume, dir, file, drives).file;
}

} // namespace detail

ImportResult traktorNml (const juce::File& nml)
{
    return traktorNml (nml, {});
}

ImportResult traktorNml (const juce::File& nml, const std::function<bool()>& stop)
{
    if (! nml.existsAsFile())
        return failed ("no collection.nml");
    Collection collection (stop, nml.getSize());
    // The root element must be NML, in any letter case; another root gives kNotTraktor as the
    // error.
    const auto read = readXml (nml, kMaxCollectionBytes, "NML", collection);
    return imported (read, collection);
}

ImportResult traktorNmlText (const juce::String& text)
{
    Collection collection ({}, (std::int64_t) text.getNumBytesAsUTF8());
    const auto read = readXmlText (text, "NML", collection);
    return imported (read, collection);
}

} // namespace corandel::importer
