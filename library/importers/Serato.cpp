/*
 * Builds the import result from a "_Serato_" folder in three passes: the database, the crates,
 * then the tags inside the audio files. The first two passes share one TrackList, so a file named
 * by both ends up as one track. They must come before the tag pass, which walks the finished list.
 * A grid found in a file replaces the database's tempo, which is kept aside and put back when no
 * grid turns up. The byte readers in namespace detail work on plain memory and know nothing of
 * files.
 */
#include "library/Folders.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/Importers.h"

#include <cstring>
#include <map>

namespace corandel::importer
{
namespace
{
    using namespace detail;

    // A record's payload length: big-endian, after the four tag bytes.
    std::size_t payloadLength (const std::uint8_t* record)
    {
        // Reads bytes 4 to 7, so the caller must have checked that 8 bytes are there.
        return bytes::be32 (record + 4);
    }

    // The tag of a record: up to 4 characters, ending at a 0 byte.
    bool hasTag (const std::uint8_t* p, const char* tag)
    {
        char text[5] = {};
        for (int i = 0; i < 4 && p[i] != 0; ++i)
            text[i] = (char) p[i];
        // The fifth byte of text stays 0, so strcmp finds an end even after four characters.
        return std::strcmp (text, tag) == 0;
    }

    // Calls visit (tag bytes, payload, length) for every record that fits in
    // the data; a record that claims more than is left ends the stream.
    template <typename Visit>
    void forEachRecord (const std::uint8_t* data, std::size_t size, Visit&& visit)
    {
        std::size_t o = 0;
        // o stays at or below size, because a record is stepped over after its length has been
        // checked; the subtraction therefore cannot wrap.
        while (size - o >= 8)
        {
            const std::size_t length = payloadLength (data + o);
            // Compared by subtracting, as adding a huge length to o could overflow. With 20 bytes
            // left a length of 12 still fits, and 13 ends the walk.
            if (length > size - o - 8)
                return;
            visit (data + o, data + o + 8, length);
            o += 8 + length;
        }
    }

    bool loadData (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        if (! isRegularFile (file) || file.getSize() > maxBytes)
            return false;
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return false;
        // Asks for one byte more than allowed, so a file that grew since its size was checked
        // shows up as too large instead of being cut off unnoticed.
        in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
        return (juce::int64) data.getSize() <= maxBytes;
    }

    // The mount point of the drive that holds the folder: a mounted drive
    // here, a macOS volume (a folder copied from a Mac), else the root.
    juce::File driveRoot (const juce::File& seratoFolder, const juce::Array<juce::File>& drives)
    {
        for (const auto& drive : drives)
            if (seratoFolder.isAChildOf (drive))
                return drive;

        const auto path = seratoFolder.getFullPathName();
        if (path.startsWith ("/Volumes/"))
        {
            // "/Volumes/" is 9 characters long: "/Volumes/STICK/_Serato_" gives "STICK".
            const auto volume = path.substring (9).upToFirstOccurrenceOf ("/", false, false);
            if (volume.isNotEmpty())
                return juce::File ("/Volumes/" + volume);
        }
        return juce::File ("/");
    }

    // Keeps one track per full path in a vector owned by the caller, which must outlive this
    // object. Nothing else may add or remove tracks meanwhile, or the stored positions go wrong.
    class TrackList
    {
    public:
        explicit TrackList (std::vector<ImportTrack>& t) : tracks (t) {}

        // Finds the track of a path or appends a new one. The reference holds until the next call,
        // since appending may move the vector's elements.
        ImportTrack& trackFor (const juce::File& file)
        {
            const auto path = file.getFullPathName();
            const auto found = index.find (path);
            if (found != index.end())
                return tracks[(std::size_t) found->second];
            // Taken before the append, so the size is the new track's position.
            index[path] = (int) tracks.size();
            tracks.emplace_back();
            tracks.back().path = file;
            return tracks.back();
        }

    private:
        std::vector<ImportTrack>& tracks;
        // Positions rather than pointers, which would dangle when the vector grows.
        std::map<juce::String, int> index;
    };

    void readDatabase (const juce::File& seratoFolder, const juce::Array<juce::File>& drives, TrackList& list)
    {
        juce::MemoryBlock data;
        // A record's head alone takes 8 bytes, so 7 or fewer hold nothing to read.
        if (! loadData (seratoFolder.getChildFile ("database V2"), kMaxCollectionBytes, data) || data.getSize() <= 7)
            return;

        for (const auto& record : readSeratoDatabase (static_cast<const std::uint8_t*> (data.getData()), data.getSize()))
        {
            const auto file = seratoPath (seratoFolder, record.pfil, drives);
            if (file.getFullPathName().isEmpty())
                continue;
            auto& track = list.trackFor (file);
            // When two records name the same file, the first usable tempo stays. The negated test
            // also lets a NaN be replaced.
            if (! (track.bpm > 0))
                track.bpm = saneBpm (leadingDouble (record.tbpm));
            if (track.comment.isEmpty())
                track.comment = record.tcom.trim();
        }
    }

    // Adds one crate per readable file, even if no path in it can be used. A file that fails to
    // load is skipped and the others still count.
    void readCrates (const juce::File& seratoFolder, const juce::Array<juce::File>& drives,
                     TrackList& list, std::vector<ImportCrate>& crates)
    {
        const auto subcrates = seratoFolder.getChildFile ("Subcrates");
        if (! subcrates.isDirectory())
            return;

        for (const auto& entry : juce::RangedDirectoryIterator (subcrates, false, "*.crate", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            juce::MemoryBlock data;
            if (! loadData (file, kMaxCrateBytes, data))
                continue;

            ImportCrate crate;
            // The file name carries the nesting: "House%%Deep.crate" becomes "House / Deep".
            crate.name = file.getFileNameWithoutExtension().replace ("%%", " / ");
            for (const auto& stored : readSeratoCrate (static_cast<const std::uint8_t*> (data.getData()), data.getSize()))
            {
                const auto track = seratoPath (seratoFolder, stored, drives);
                if (track.getFullPathName().isEmpty())
                    continue;
                // Called for its side effect: a track that is in a crate but not in the database
                // gets an entry too. A repeated path stays repeated in the crate but adds no
                // second track.
                list.trackFor (track);
                crate.paths.add (track.getFullPathName());
            }
            crates.push_back (std::move (crate));
        }
    }
}

namespace detail
{

// Decodes up to the first 0 unit or the end of the data; an odd last byte is ignored.
juce::String utf16be (const std::uint8_t* data, std::size_t size)
{
    const std::size_t units = size / 2;
    std::vector<juce::juce_wchar> chars;
    chars.reserve (units + 1);
    for (std::size_t i = 0; i < units; ++i)
    {
        const std::uint32_t u = bytes::be16 (data + 2 * i);
        if (u == 0)
            break;
        if (u >= 0xd800 && u < 0xdc00 && i + 1 < units)
        {
            const std::uint32_t low = bytes::be16 (data + 2 * i + 2);
            if (low >= 0xdc00 && low < 0xe000)
            {
                // Joins a surrogate pair: d83c dfb5 gives 0x10000 + (0x3c << 10) + 0x3b5 =
                // 0x1f3b5. The low half is then skipped, or it would be read again as a lone one.
                chars.push_back ((juce::juce_wchar) (0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00)));
                ++i;
                continue;
            }
        }
        // A lone surrogate is not text.
        chars.push_back (u >= 0xd800 && u < 0xe000 ? (juce::juce_wchar) 0xfffd : (juce::juce_wchar) u);
    }
    // The string constructor reads up to a 0, so the end mark is needed even when there is no
    // text.
    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

// Records nest: the payload of an "otrk" is itself a run of records, read by the same walker.
// Fields may come in any order, and a repeated one overwrites the earlier.
std::vector<SeratoDbTrack> readSeratoDatabase (const std::uint8_t* data, std::size_t size)
{
    std::vector<SeratoDbTrack> tracks;
    forEachRecord (data, size, [&] (const std::uint8_t* head, const std::uint8_t* payload, std::size_t length)
    {
        if (! hasTag (head, "otrk") || length <= 7)
            return;
        SeratoDbTrack track;
        forEachRecord (payload, length, [&] (const std::uint8_t* fieldHead, const std::uint8_t* field, std::size_t fieldLength)
        {
            if (hasTag (fieldHead, "pfil"))      track.pfil = utf16be (field, fieldLength);
            else if (hasTag (fieldHead, "tbpm")) track.tbpm = utf16be (field, fieldLength);
            else if (hasTag (fieldHead, "tcom")) track.tcom = utf16be (field, fieldLength);
        });
        // Without a path there is no file to tie the other fields to.
        if (track.pfil.isNotEmpty())
            tracks.push_back (std::move (track));
    });
    return tracks;
}

// Same nesting as the database; the paths keep the order of the crate file, repeats included.
juce::StringArray readSeratoCrate (const std::uint8_t* data, std::size_t size)
{
    juce::StringArray paths;
    forEachRecord (data, size, [&] (const std::uint8_t* head, const std::uint8_t* payload, std::size_t length)
    {
        if (! hasTag (head, "otrk") || length <= 7)
            return;
        forEachRecord (payload, length, [&] (const std::uint8_t* fieldHead, const std::uint8_t* field, std::size_t fieldLength)
        {
            if (hasTag (fieldHead, "ptrk"))
                paths.add (utf16be (field, fieldLength));
        });
    });
    return paths;
}

juce::File seratoPath (const juce::File& seratoFolder, const juce::String& stored,
                       const juce::Array<juce::File>& drives)
{
    // Stored paths hang off the drive's root with or without a leading
    // "/": one on a drive never names a file of this computer's own disk.
    auto relative = stored;
    while (relative.startsWithChar ('/'))
        relative = relative.substring (1);
    // These give an empty File, which readDatabase and readCrates take as a sign to skip the
    // entry.
    if (relative.isEmpty() || relative == ".." || relative.startsWith ("../"))
        return {};

    const auto under = [&relative] (const juce::File& folder)
    {
        auto root = folder.getFullPathName();
        // A root of "/" shrinks to nothing here, so the join gives "/Music/a.mp3" and not
        // "//Music/a.mp3".
        while (root.endsWithChar ('/'))
            root = root.dropLastCharacters (1);
        return fileFromPath (root + "/" + relative);
    };
    const auto onDrive = under (driveRoot (seratoFolder, drives));
    if (isRegularFile (onDrive))
        return onDrive;
    // A copy of a drive's "_Serato_" folder together with the drive's
    // files, such as a USB stick copied into the home folder.
    const auto beside = under (seratoFolder.getParentDirectory());
    // When neither file exists the drive's path is the answer, so the track still enters the list
    // under the place it is expected at.
    return isRegularFile (beside) ? beside : onDrive;
}

} // namespace detail

ImportResult serato (const juce::File& seratoFolder)
{
    return serato (seratoFolder, {});
}

ImportResult serato (const juce::File& seratoFolder, const std::function<bool()>& stop)
{
    ImportResult result;
    result.source = "Serato";
    if (seratoFolder.getFullPathName().isEmpty() || ! seratoFolder.isDirectory())
    {
        result.error = "no _Serato_ folder";
        return result;
    }

    const auto drives = mountedDrives();
    TrackList list (result.tracks);
    // The database goes first, so its tracks lead the list and the crates append what it lacks.
    readDatabase (seratoFolder, drives, list);
    readCrates (seratoFolder, drives, list, result.crates);

    for (auto& track : result.tracks)
    {
        // Each track's file is opened for its tags: the slow part, so it stops here.
        if (stop && stop())
        {
            // This empties the very vector the loop walks, so track must not be touched between
            // here and the return.
            result = {};
            result.source = "Serato";
            result.error = "stopped";
            return result;
        }
        // Reading the tags may overwrite the tempo, so the database's value is set aside first.
        const double saved = track.bpm;
        seratoFromFile (track.path, track);
        // The grid reader sets tempo and first beat together, so a negative first beat means no
        // grid was taken. The database's tempo then stands, and a negative or NaN one becomes 0.
        if (track.firstBeat < 0)
            track.bpm = saved > 0 ? saved : 0.0;
    }

    result.missing = countMissing (result);
    return result;
}

} // namespace corandel::importer
