// Merging another DJ program's collection into this library: colours and
// comments as tags, grids and cue points into the cache and the overlay,
// playlists into crates, and the folders needed to scan the tracks.

#include "library/ImportMerge.h"
#include "library/Library.h"

#include "intake/ByteReaders.h"
#include "library/Folders.h"
#include "library/ImportOverlay.h"
#include "library/LibraryFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace corandel
{
namespace
{
    constexpr int kMaxNoteLength = 200;
    // How many tracks the import's thread looks up between asking whether
    // it must stop.
    constexpr size_t kStopCheckEvery = 256;

    using pathkeys::byteLess;

    // Devices and pipes are no tracks, whatever a collection file claims.
    bool isTrackFile (const juce::File& file)
    {
        return bytes::isRegularFile (file);
    }

    // Whether a folder of the set holds the file, at any depth.
    bool insideAny (const juce::File& file, const pathkeys::Set& folders)
    {
        for (auto folder = file.getParentDirectory();; )
        {
            if (folders.count (folder.getFullPathName()) > 0)
                return true;
            const auto up = folder.getParentDirectory();
            if (up == folder)
                return false;
            folder = up;
        }
    }

    bool isPosition (double seconds)  { return std::isfinite (seconds) && seconds >= 0; }

    bool hasGrid (const ImportTrack& t)
    {
        return std::isfinite (t.bpm) && t.bpm > 1 && isPosition (t.firstBeat);
    }

    // Imported numbers are untrusted: anything not finite counts as none.
    ImportTrack sanitised (ImportTrack t)
    {
        if (! std::isfinite (t.bpm))
            t.bpm = 0;
        if (! std::isfinite (t.firstBeat))
            t.firstBeat = -1;
        if (! std::isfinite (t.cue))
            t.cue = -1;
        for (auto& h : t.hot)
            if (! std::isfinite (h))
                h = -1;
        t.colour = juce::jlimit (0, 8, t.colour);
        return t;
    }

    void mergeCues (TrackMemory& memory, const ImportTrack& t)
    {
        if (memory.cue <= 0 && isPosition (t.cue))
            memory.cue = t.cue;
        for (int i = 0; i < 8; ++i)
            if (memory.hot[i] < 0 && isPosition (t.hot[i]))
                memory.hot[i] = t.hot[i];
    }

    void mergeIntoCache (const ImportTrack& t)
    {
        if (! libfiles::cacheJson (t.path).existsAsFile())
            return;
        Analysis analysis;
        TrackMemory memory;
        double seconds = 0;
        juce::String title, artist;
        if (! Library::readCache (t.path, analysis, memory, seconds, title, artist, false))
            return;
        mergeCues (memory, t);
        Library::writeMemory (t.path, memory);
        if (hasGrid (t))
            Library::writeGrid (t.path, t.bpm, t.firstBeat);
    }

    // The overlay and the analysis caches take an import's records on a
    // thread of their own: a big collection means a big overlay file and an
    // analysis file rewritten for every analysed track.
    void mergeFiles (const std::vector<ImportTrack>& present)
    {
        auto& overlay = pending();
        overlay.load();
        Pending::Snapshot overlayText;
        {
            const std::lock_guard<std::mutex> hold (overlay.lock);
            for (const auto& t : present)
                overlay.tracks[t.path.getFullPathName()] = t;
            overlayText = overlay.snapshot();
        }
        overlay.mergeDone();
        overlay.write (overlayText);
        for (const auto& t : present)
            mergeIntoCache (t);
    }

    // The folder directly under home that holds the track, on a drive the
    // drive's top folder (one deeper when the track lies deeper), elsewhere
    // (a second disk mounted at /data) the folder holding it. The caller
    // keeps out what + FOLDER would refuse.
    juce::File candidateFolder (const juce::File& track, const juce::File& home,
                                const juce::Array<juce::File>& drives)
    {
        const auto path = track.getFullPathName();
        const auto homePrefix = home.getFullPathName() + "/";
        if (home.getFullPathName().length() > 1 && path.startsWith (homePrefix))
        {
            const auto rest = path.substring (homePrefix.length());
            if (! rest.containsChar ('/') || rest.startsWithChar ('.'))
                return {};   // a track directly in home names no folder; hidden folders stay out
            return home.getChildFile (rest.upToFirstOccurrenceOf ("/", false, false));
        }
        for (const auto& drive : drives)
        {
            const auto prefix = drive.getFullPathName() + "/";
            if (! path.startsWith (prefix))
                continue;
            const auto rest = path.substring (prefix.length());
            return rest.containsChar ('/') ? drive.getChildFile (rest.upToFirstOccurrenceOf ("/", false, false)) : drive;
        }
        return track.getParentDirectory();
    }

    // The folders an import's tracks bring: only for audio files, only
    // folders + FOLDER would take. A collection in a few hundred album
    // folders asks the disk once for each.
    class FolderFinder
    {
    public:
        FolderFinder()
            : home (juce::File::getSpecialLocation (juce::File::userHomeDirectory)),
              drives (mountedDrives())
        {
        }

        // For a track whose file exists.
        juce::File folderOf (const juce::File& track)
        {
            // The path's own test first: most tracks of a big import bring
            // no folder, and asking the disk costs more.
            const auto candidate = candidateFolder (track, home, drives);
            if (candidate == juce::File() || ! Library::isAudio (track))
                return {};
            const auto [known, fresh] = accepted.try_emplace (candidate.getFullPathName(), false);
            if (fresh)
                known->second = candidate.isDirectory() && Library::folderRefusal (candidate.getFullPathName()).isEmpty();
            return known->second ? candidate : juce::File();
        }

    private:
        const juce::File home;
        const juce::Array<juce::File> drives;
        pathkeys::Map<bool> accepted;
    };

    // Every `kStopCheckEvery` steps, whether the caller asks to stop.
    bool stopAsked (const std::function<bool()>& stop, size_t step)
    {
        return stop && step % kStopCheckEvery == 0 && stop();
    }

    // The playlists with entries, each keeping what a crate may take; false
    // when `stop` asked to stop.
    bool readPlaylists (const std::vector<ImportCrate>& crates, const pathkeys::Map<int>& present,
                        const std::function<bool()>& stop, std::vector<PreparedImport::Playlist>& playlists)
    {
        size_t step = 0;
        for (const auto& crate : crates)
        {
            if (crate.paths.isEmpty())
                continue;
            PreparedImport::Playlist playlist { crate.name, {}, {} };
            for (const auto& path : crate.paths)
            {
                if (stopAsked (stop, ++step))
                    return false;
                if (juce::File::isAbsolutePath (path) && (present.count (path) > 0 || isTrackFile (juce::File (path)))
                    && playlist.indexOf.try_emplace (path, playlist.paths.size()).second)
                    playlist.paths.add (path);
            }
            playlists.push_back (std::move (playlist));
        }
        return true;
    }

    // The tracks whose files exist, sanitised; false when `stop` asked to stop.
    bool findPresent (const std::vector<ImportTrack>& tracks, const std::function<bool()>& stop,
                      std::vector<ImportTrack>& present)
    {
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            if (stopAsked (stop, i))
                return false;
            if (isTrackFile (tracks[i].path))
                present.push_back (sanitised (tracks[i]));
        }
        return true;
    }

    void orderByPath (PreparedImport& p)
    {
        p.byPath.resize (p.present.size());
        for (size_t i = 0; i < p.byPath.size(); ++i)
            p.byPath[i] = (int) i;
        std::stable_sort (p.byPath.begin(), p.byPath.end(), [&p] (int a, int b)
        {
            return byteLess (p.present[(size_t) a].path.getFullPathName(), p.present[(size_t) b].path.getFullPathName());
        });
        p.placeOf.reserve (p.present.size());
        for (size_t place = 0; place < p.byPath.size(); ++place)
            p.placeOf.try_emplace (p.present[(size_t) p.byPath[place]].path.getFullPathName(), (int) place);
    }

    // The last imported track with a grid wins, whatever the letter case;
    // on a case-sensitive disk the track's own spelling may name no file.
    void findGridTempi (const std::vector<ImportTrack>& tracks, PreparedImport& p)
    {
        pathkeys::Lowering lower;
        for (const auto& raw : tracks)
            if (hasGrid (raw) && raw.path.getFullPathName().isNotEmpty())   // hasGrid refuses what sanitised would drop
                p.gridTempo[std::string (lower (raw.path.getFullPathName()))] = raw.bpm;
    }

    bool findFolders (const std::function<bool()>& stop, PreparedImport& p)
    {
        FolderFinder finder;
        p.folderOf.reserve (p.present.size());
        for (size_t i = 0; i < p.present.size(); ++i)
        {
            if (stopAsked (stop, i))
                return false;
            p.folderOf.push_back (finder.folderOf (p.present[i].path));
        }
        return true;
    }
}

std::shared_ptr<PreparedImport> Library::prepareImport (ImportResult result, const std::function<bool()>& stop)
{
    auto prepared = std::make_shared<PreparedImport>();
    auto& p = *prepared;
    if (result.error.isNotEmpty())
    {
        p.result = std::move (result);   // nothing was read: only its text goes on
        return prepared;
    }
    if (! findPresent (result.tracks, stop, p.present))
        return {};
    orderByPath (p);
    findGridTempi (result.tracks, p);
    if (! readPlaylists (result.crates, p.placeOf, stop, p.playlists) || ! findFolders (stop, p))
        return {};
    result.tracks.clear();
    p.result = std::move (result);
    return prepared;
}

void Library::finishImportWrites()
{
    if (importWrites.joinable())
        importWrites.join();
}

Library::ImportSummary Library::mergeImport (const ImportResult& result)
{
    return mergeImport (prepareImport (result));
}

namespace
{
    // The imported colours and comments fill what the user left empty. The
    // tracks come in the tags map's order, so that one walk along the map
    // finds each one's place without a search of its own. Returns the tags
    // of each place of `byPath`.
    std::vector<Tags*> mergeTags (const PreparedImport& p, std::map<juce::String, Tags>& tags,
                                  Library::ImportSummary& summary)
    {
        std::vector<Tags*> tagsAt (p.byPath.size());
        auto at = tags.begin();
        for (size_t place = 0; place < p.byPath.size(); ++place)
        {
            const auto& t = p.present[(size_t) p.byPath[place]];
            const auto& path = t.path.getFullPathName();
            ++summary.tracks;
            for (double h : t.hot)
                summary.hotCues += isPosition (h) ? 1 : 0;
            summary.grids += hasGrid (t) ? 1 : 0;

            while (at != tags.end() && byteLess (at->first, path))
                ++at;
            if (at == tags.end() || byteLess (path, at->first))
                at = tags.emplace_hint (at, path, Tags {});
            auto& userTags = at->second;
            bool tagged = false;
            if (userTags.colour == 0 && t.colour > 0)
            {
                userTags.colour = t.colour;
                tagged = true;
            }
            if (userTags.note.isEmpty() && t.comment.isNotEmpty())
            {
                userTags.note = t.comment.substring (0, kMaxNoteLength);
                tagged = true;
            }
            summary.tagged += tagged ? 1 : 0;
            tagsAt[place] = &userTags;
        }
        return tagsAt;
    }

    void showOnRows (const PreparedImport& p, const std::vector<Tags*>& tagsAt, std::vector<Entry>& entries)
    {
        for (auto& entry : entries)
        {
            const auto found = p.placeOf.find (entry.file.getFullPathName());
            if (found == p.placeOf.end())
                continue;   // its tags are as they were
            const auto& t = *tagsAt[(size_t) found->second];
            entry.colour = t.colour;
            entry.energy = t.energy;
            entry.moods = t.moods;
            entry.note = t.note;
            entry.userGenre = t.genre;
        }
        if (p.gridTempo.empty())
            return;
        pathkeys::Lowering lower;
        for (auto& entry : entries)
            if (const auto found = p.gridTempo.find (lower (entry.file.getFullPathName())); found != p.gridTempo.end())
                entry.bpm = found->second;
    }

    void mergePlaylists (const PreparedImport& p, std::vector<Crate>& crates, Library::ImportSummary& summary)
    {
        for (const auto& playlist : p.playlists)
        {
            Crate* target = nullptr;
            for (auto& crate : crates)
                if (crate.name == playlist.name)
                    target = &crate;
            if (target == nullptr)
            {
                crates.push_back ({ playlist.name, {} });
                target = &crates.back();
            }
            // What the crate holds already is looked up in the playlist, not
            // the other way round: nothing is built for a crate's old files.
            std::vector<bool> listed ((size_t) playlist.paths.size(), false);
            for (const auto& file : target->files)
                if (const auto found = playlist.indexOf.find (file); found != playlist.indexOf.end())
                    listed[(size_t) found->second] = true;
            target->files.ensureStorageAllocated (target->files.size() + playlist.paths.size());
            for (int i = 0; i < playlist.paths.size(); ++i)
                if (! listed[(size_t) i])
                    target->files.add (playlist.paths[i]);
            ++summary.crates;
        }
    }

    // The folders the tracks bring that no library folder holds yet. Each
    // track's folders are looked up, not every folder compared with every
    // track: a collection spread over hundreds of album folders on a second
    // disk brings as many folders.
    juce::StringArray newFolders (const PreparedImport& p, const juce::StringArray& folders)
    {
        juce::StringArray chosen;
        pathkeys::Set known (folders.begin(), folders.end());
        for (size_t i = 0; i < p.present.size(); ++i)
        {
            if (insideAny (p.present[i].path, known))
                continue;
            const auto& candidate = p.folderOf[i];
            if (candidate != juce::File() && known.insert (candidate.getFullPathName()).second)
                chosen.add (candidate.getFullPathName());
        }
        return chosen;
    }
}

Library::ImportSummary Library::mergeImport (std::shared_ptr<PreparedImport> prepared)
{
    const auto& p = *prepared;
    ImportSummary summary;
    summary.missing = p.result.missing;
    summary.dropped = p.result.dropped;

    finishImportWrites();   // one import's files at a time, in order
    pending().mergeStarted();   // from now on a deck load waits for these records

    showOnRows (p, mergeTags (p, tags, summary), entries);
    saveTags();
    mergePlaylists (p, crates, summary);
    saveCrates();

    summary.newFolders = newFolders (p, folders);
    if (! summary.newFolders.isEmpty())
    {
        auto all = folders;
        all.addArray (summary.newFolders);
        setFolders (all);
    }

    // The writes' thread holds the prepared import too, so its look-ups are
    // mostly freed there.
    try
    {
        importWrites = std::thread ([prepared] { mergeFiles (prepared->present); });
    }
    catch (const std::system_error&)
    {
        mergeFiles (prepared->present);   // no thread to be had: written now
    }

    changed();
    return summary;
}

} // namespace corandel
