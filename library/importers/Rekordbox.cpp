#include "library/Folders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"
#include "library/importers/XmlStream.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    const char* const kNotRekordbox = "this is not a rekordbox XML (File > Export Collection in xml format)";

    ImportResult failed (const juce::String& error)
    {
        ImportResult result;
        result.source = "rekordbox";
        result.error = error;
        return result;
    }

    void readTempo (const XmlAttributes& tempo, ImportTrack& track)
    {
        if (const char* bpm = tempo.find ("Bpm"))
            track.bpm = saneBpm (leadingDouble (bpm));
        if (const char* first = tempo.find ("Inizio"))
            track.firstBeat = sanePosition (leadingDouble (first));
    }

    void readMark (const XmlAttributes& mark, ImportTrack& track)
    {
        const char* num = mark.find ("Num");
        const int slot = num != nullptr ? leadingInt (num) : -1;
        const char* startText = mark.find ("Start");
        if (startText == nullptr)
            return;
        const double start = sanePosition (leadingDouble (startText));
        if (start < 0)
            return;

        const char* type = mark.find ("Type");
        if (slot >= 0 && slot < 8)
            track.hot[slot] = start;
        else if (slot == -1 && track.cue < 0 && (type == nullptr || leadingInt (type) == 0))
            track.cue = start;   // the first memory cue wins
    }

    // TrackID -> the path a playlist entry of the track takes. A million
    // tracks and entries make a table far larger than the caches: every
    // lookup waits on memory. Entries met once the collection has ended are
    // joined as they come, while the parser reads on; entries of playlists
    // written before the collection wait for the end of the document and
    // are joined in runs that fetch ahead. Every export numbers its tracks:
    // such IDs go into an open-addressed table, any other ID text into a map.
    class TrackIds
    {
    public:
        using Found = std::function<void (int crate, const juce::String& path)>;

        // `found` is called for every entry asked whose track has a path,
        // in the order asked within each playlist.
        explicit TrackIds (Found onFound) : found (std::move (onFound)) {}

        // Only before seal().
        void set (std::string_view id, const juce::String& path)
        {
            const auto index = (std::uint32_t) paths.size();
            paths.push_back (path);
            if (const auto number = canonicalNumber (id))
                numbered.push_back ({ *number + 1, index });
            else
                others[std::string (id)] = index;
        }

        // The collection has ended: no track comes any more, so entries are
        // joined from here on as they are asked.
        void seal()
        {
            buildTable();
            sealed = true;
        }

        // A playlist's entry naming a TrackID; the last track of an ID wins.
        void ask (int crate, std::string_view id)
        {
            const auto number = canonicalNumber (id);
            if (sealed)
            {
                pass (crate, number ? lookup (*number + 1) : lookupText (std::string (id)));
                return;
            }
            asked.push_back ({ number ? *number + 1 : 0, crate });
            if (! number)
                askedTexts.emplace_back (id);
        }

        // Frees the table, the paths and the waiting entries.
        void release()
        {
            paths = {};
            numbered = {};
            others = {};
            slots = {};
            asked = {};
            askedTexts = {};
        }

        // Joins the entries that waited for the end of the document.
        void join()
        {
            if (! sealed)
                buildTable();
            std::size_t text = 0;
            for (std::size_t i = 0; i < asked.size(); ++i)
            {
                fetchAhead (i);
                pass (asked[i].crate, asked[i].key != 0 ? lookup (asked[i].key) : lookupText (askedTexts[text++]));
            }
        }

    private:
        static constexpr std::uint32_t kNone = ~std::uint32_t();
        // How many entries apart the steps of fetching ahead are.
        static constexpr std::size_t kAhead = 8;

        struct Slot
        {
            std::uint64_t key = 0;   // the number + 1; 0 = empty
            std::uint32_t index = kNone;
        };
        struct Numbered
        {
            std::uint64_t key;
            std::uint32_t index;
        };
        struct Asked
        {
            std::uint64_t key;   // the number + 1; 0: the next of askedTexts
            int crate;
        };

        std::vector<juce::String> paths;   // in the order of the tracks
        std::vector<Numbered> numbered;
        std::unordered_map<std::string, std::uint32_t> others;
        std::vector<Slot> slots;   // a power of two long
        std::vector<Asked> asked;
        std::vector<std::string> askedTexts;
        Found found;
        bool sealed = false;

        void pass (int crate, std::uint32_t index) const
        {
            if (index != kNone && paths[index].isNotEmpty())
                found (crate, paths[index]);
        }

        // The number an ID spells when no other text spells it too (no
        // sign, no leading zero, at most 19 digits).
        static std::optional<std::uint64_t> canonicalNumber (std::string_view id)
        {
            if (id.empty() || id.size() > 19 || (id[0] == '0' && id.size() > 1))
                return std::nullopt;
            std::uint64_t n = 0;
            for (const char c : id)
            {
                if (c < '0' || c > '9')
                    return std::nullopt;
                n = n * 10 + (std::uint64_t) (c - '0');
            }
            return n;
        }

        std::size_t start (std::uint64_t key) const
        {
            return (std::size_t) ((key * 0x9e3779b97f4a7c15ull) >> 20) & (slots.size() - 1);
        }

        void buildTable()
        {
            if (! slots.empty())
                return;
            std::size_t size = 1024;
            while (size * 7 < numbered.size() * 10)
                size *= 2;
            slots.assign (size, {});
            for (std::size_t i = 0; i < numbered.size(); ++i)
            {
                if (i + kAhead < numbered.size())
                    __builtin_prefetch (&slots[start (numbered[i + kAhead].key)], 1);
                auto at = start (numbered[i].key);
                while (slots[at].key != 0 && slots[at].key != numbered[i].key)
                    at = (at + 1) & (slots.size() - 1);
                slots[at] = { numbered[i].key, numbered[i].index };
            }
            numbered = {};
        }

        // An entry's slot, then its place in `paths`, then the path's text,
        // each fetched a run ahead of its use, so that all three are near
        // when the entry's turn comes.
        void fetchAhead (std::size_t i) const
        {
            const auto slotAhead = [this] (std::size_t at) -> const Slot*
            {
                if (at >= asked.size() || asked[at].key == 0)
                    return nullptr;
                const auto& slot = slots[start (asked[at].key)];
                return slot.key == asked[at].key ? &slot : nullptr;
            };
            if (i + 3 * kAhead < asked.size() && asked[i + 3 * kAhead].key != 0)
                __builtin_prefetch (&slots[start (asked[i + 3 * kAhead].key)]);
            if (const auto* slot = slotAhead (i + 2 * kAhead))
                __builtin_prefetch (&paths[slot->index]);
            if (const auto* slot = slotAhead (i + kAhead))
                __builtin_prefetch (paths[slot->index].toRawUTF8());
        }

        std::uint32_t lookup (std::uint64_t key) const
        {
            for (auto at = start (key);; at = (at + 1) & (slots.size() - 1))
            {
                if (slots[at].key == 0)
                    return kNone;
                if (slots[at].key == key)
                    return slots[at].index;
            }
        }

        std::uint32_t lookupText (const std::string& id) const
        {
            const auto found = others.find (id);
            return found != others.end() ? found->second : kNone;
        }
    };

    // The collection's elements as they stream past, gathered into tracks
    // and crates. An entry naming a TrackID waits for the end of the
    // document, whether the playlists come before the collection or after.
    class Collection final : public XmlVisitor
    {
    public:
        // `documentBytes` bounds the room the collection's stated count takes.
        Collection (const std::function<bool()>& stopAsked, std::int64_t documentBytes)
            : stop (stopAsked), drives (mountedDrives()), bytes (documentBytes) {}

        void start (std::string_view name, int depth, const XmlAttributes& a) override
        {
            const auto parent = frames.empty() ? Kind::other : frames.back().kind;
            Frame frame { depth == 1 ? Kind::root : Kind::other, {}, -1 };
            switch (parent)
            {
                case Kind::root:
                    if (! collectionSeen && isNamed (name, "COLLECTION"))
                    {
                        frame.kind = Kind::collection, collectionSeen = true;
                        if (const char* entries = a.find ("Entries"))
                            gathered.expect (leadingInt (entries), bytes);
                    }
                    else if (! playlistsSeen && isNamed (name, "PLAYLISTS"))
                        frame.kind = Kind::folder, playlistsSeen = true;
                    break;
                case Kind::collection:
                    if (isNamed (name, "TRACK") && beginTrack (a))
                        frame.kind = Kind::track;
                    break;
                case Kind::track:
                    if (isNamed (name, "TEMPO") && ! tempoSeen)
                        readTempo (a, track), tempoSeen = true;
                    else if (isNamed (name, "POSITION_MARK"))
                        readMark (a, track);
                    break;
                case Kind::folder:
                    if (isNamed (name, "NODE"))
                        frame = node (a);
                    break;
                case Kind::playlist:
                    if (isNamed (name, "TRACK"))
                        entry (a.bytes ("Key"));
                    break;
                case Kind::other:
                    break;
            }
            frames.push_back (std::move (frame));
        }

        bool end (std::string_view, int) override
        {
            const auto kind = frames.back().kind;
            frames.pop_back();
            if (kind == Kind::collection)
                ids.seal();
            if (kind == Kind::track)
            {
                gathered.missing += trackFound ? 0 : 1;
                gathered.tracks.push_back (std::move (track));
            }
            return kind != Kind::track || ! stop || ! stop();
        }

        ImportResult finish()
        {
            ids.join();
            ids.release();
            return gathered.take ("rekordbox");
        }

    private:
        enum class Kind { other, root, collection, track, folder, playlist };
        struct Frame
        {
            Kind kind;
            juce::String path;   // a folder's, for the names of the playlists in it
            int crate;           // a playlist's index in crates
        };

        const std::function<bool()> stop;
        const juce::Array<juce::File> drives;
        const std::int64_t bytes;
        FileProbe probe;
        std::vector<Frame> frames;
        bool collectionSeen = false, playlistsSeen = false;

        ImportTrack track;
        bool trackFound = false;
        bool tempoSeen = false;
        bool keysAreLocations = false;
        Gathered gathered;
        TrackIds ids { [this] (int crate, const juce::String& path) { gathered.crates[(size_t) crate].paths.add (path); } };

        // The path a playlist keeps for a location: the file found here,
        // else the location as written (it names the file again once its
        // drive is here). Empty when it names no path at all.
        static juce::String entryPath (const Location& where)
        {
            return where.file != juce::File() ? where.file.getFullPathName() : where.spelled;
        }

        // False when the track is dropped: its location gives no path
        // (relative, climbing, or longer than any path).
        bool beginTrack (const XmlAttributes& a)
        {
            const auto where = resolveLocation (a.bytes ("Location"), drives, probe);
            if (! where.names)
            {
                ++gathered.dropped;
                return false;
            }
            track = {};
            tempoSeen = false;
            track.path = where.file;
            trackFound = where.found;
            ids.set (a.bytes ("TrackID"), entryPath (where));
            track.comment = a.text ("Comments").trim();
            if (const auto colour = a.text ("Colour"); colour.isNotEmpty())
                track.colour = tagColourFromRgb ((juce::uint32) colour.getHexValue32());
            return true;
        }

        Frame node (const XmlAttributes& a)
        {
            const auto& parent = frames.back();
            const auto name = a.text ("Name");
            const auto full = parent.path.isEmpty() ? name : parent.path + " / " + name;
            const char* type = a.find ("Type");
            if (type == nullptr || leadingInt (type) == 0)
            {
                // The top ROOT folder adds nothing to the names below it.
                const bool topRoot = parent.path.isEmpty() && name == "ROOT";
                return { Kind::folder, topRoot ? juce::String() : full, -1 };
            }
            const char* keyType = a.find ("KeyType");
            keysAreLocations = keyType != nullptr && leadingInt (keyType) == 1;
            gathered.crates.push_back ({ full, {} });
            return { Kind::playlist, {}, (int) gathered.crates.size() - 1 };
        }

        void entry (std::string_view key)
        {
            const int crate = frames.back().crate;
            if (keysAreLocations)
            {
                if (const auto path = entryPath (resolveLocation (key, drives, probe)); path.isNotEmpty())
                    gathered.crates[(size_t) crate].paths.add (path);
            }
            else
                ids.ask (crate, key);
        }
    };

    ImportResult imported (const XmlRead& read, Collection& collection)
    {
        return read.outcome == XmlRead::read ? collection.finish() : failed (read.error (kNotRekordbox));
    }
}

ImportResult rekordboxXml (const juce::File& xml)
{
    return rekordboxXml (xml, {});
}

ImportResult rekordboxXml (const juce::File& xml, const std::function<bool()>& stop)
{
    if (! xml.existsAsFile())
        return failed ("no file");
    Collection collection (stop, xml.getSize());
    const auto read = readXml (xml, kMaxCollectionBytes, "DJ_PLAYLISTS", collection);
    return imported (read, collection);
}

ImportResult rekordboxXmlText (const juce::String& text)
{
    Collection collection ({}, (std::int64_t) text.getNumBytesAsUTF8());
    const auto read = readXmlText (text, "DJ_PLAYLISTS", collection);
    return imported (read, collection);
}

} // namespace corandel::importer
