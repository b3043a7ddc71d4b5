// Merging another DJ program's collection into this library: colours and
// comments as tags, grids and cue points into the cache and the overlay,
// playlists into crates, and the folders needed to scan the tracks.

#include "library/Library.h"

#include "intake/ByteReaders.h"
#include "library/Folders.h"
#include "library/ImportOverlay.h"
#include "library/LibraryFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace corandel
{
namespace
{
    constexpr int kMaxNoteLength = 200;

    // Devices and pipes are no tracks, whatever a collection file claims.
    bool isTrackFile (const juce::File& file)
    {
        return bytes::isRegularFile (file);
    }

    // juce::String's order (by code point) is the byte order of its UTF-8,
    // which memcmp finds without decoding each character.
    bool byteLess (const juce::String& a, const juce::String& b)
    {
        const auto sizeA = a.getNumBytesAsUTF8(), sizeB = b.getNumBytesAsUTF8();
        const int order = std::memcmp (a.toRawUTF8(), b.toRawUTF8(), std::min (sizeA, sizeB));
        return order < 0 || (order == 0 && sizeA < sizeB);
    }

    // Whether a folder of the set holds the file, at any depth.
    bool insideAny (const juce::File& file, const std::unordered_set<juce::String>& folders)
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
}

juce::File Library::importFolderFor (const juce::File& track, const juce::File& home,
                                     const juce::Array<juce::File>& drives)
{
    // The path's own test first: most tracks of a big import bring no folder,
    // and asking the disk costs more.
    const auto candidate = candidateFolder (track, home, drives);
    if (candidate == juce::File() || ! isAudio (track) || ! isTrackFile (track))
        return {};
    if (! candidate.isDirectory() || folderRefusal (candidate.getFullPathName()).isNotEmpty())
        return {};
    return candidate;
}

void Library::finishImportWrites()
{
    if (importWrites.joinable())
        importWrites.join();
}

Library::ImportSummary Library::mergeImport (const ImportResult& result)
{
    ImportSummary summary;
    summary.missing = result.missing;
    summary.dropped = result.dropped;

    std::vector<ImportTrack> present;
    for (const auto& raw : result.tracks)
        if (isTrackFile (raw.path))
            present.push_back (sanitised (raw));

    finishImportWrites();   // one import's files at a time, in order
    pending().mergeStarted();   // from now on a deck load waits for these records

    // The tracks in the tags map's order, so that one walk along the map
    // finds each one's place without a search of its own.
    std::vector<const ImportTrack*> inOrder;
    inOrder.reserve (present.size());
    for (const auto& t : present)
        inOrder.push_back (&t);
    std::stable_sort (inOrder.begin(), inOrder.end(), [] (const ImportTrack* a, const ImportTrack* b)
    {
        return byteLess (a->path.getFullPathName(), b->path.getFullPathName());
    });

    std::unordered_map<juce::String, const Tags*> importedTags;
    auto at = tags.begin();
    for (const auto* track : inOrder)
    {
        const auto& t = *track;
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
        importedTags[path] = &userTags;
    }

    for (auto& entry : entries)
    {
        const auto found = importedTags.find (entry.file.getFullPathName());
        if (found == importedTags.end())
            continue;   // its tags are as they were
        const auto& t = *found->second;
        entry.colour = t.colour;
        entry.energy = t.energy;
        entry.moods = t.moods;
        entry.note = t.note;
        entry.userGenre = t.genre;
    }

    // The last imported track with a grid wins, whatever the letter case;
    // on a case-sensitive disk the track's own spelling may name no file.
    std::unordered_map<juce::String, double> gridTempo;
    if (! entries.empty())
        for (const auto& raw : result.tracks)
            if (hasGrid (raw) && raw.path.getFullPathName().isNotEmpty())   // hasGrid refuses what sanitised would drop
                gridTempo[raw.path.getFullPathName().toLowerCase()] = raw.bpm;
    if (! gridTempo.empty())
        for (auto& entry : entries)
            if (const auto found = gridTempo.find (entry.file.getFullPathName().toLowerCase()); found != gridTempo.end())
                entry.bpm = found->second;

    saveTags();

    for (const auto& playlist : result.crates)
    {
        if (playlist.paths.isEmpty())
            continue;
        Crate* target = nullptr;
        for (auto& crate : crates)
            if (crate.name == playlist.name)
                target = &crate;
        if (target == nullptr)
        {
            crates.push_back ({ playlist.name, {} });
            target = &crates.back();
        }
        // A set beside the list: a search of the list for each path would
        // cost quadratic time on a playlist of the whole collection.
        std::unordered_set<juce::String> listed (target->files.begin(), target->files.end());
        for (const auto& path : playlist.paths)
            if (juce::File::isAbsolutePath (path) && (importedTags.count (path) > 0 || isTrackFile (juce::File (path)))
                && listed.insert (path).second)
                target->files.add (path);
        ++summary.crates;
    }
    saveCrates();

    juce::StringArray chosen;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto drives = mountedDrives();
    // Each track's folders are looked up, not every folder compared with
    // every track: a collection spread over hundreds of album folders on a
    // second disk brings as many folders.
    std::unordered_set<juce::String> known (folders.begin(), folders.end());
    for (const auto& t : present)
    {
        if (insideAny (t.path, known))
            continue;
        const auto candidate = importFolderFor (t.path, home, drives);
        if (candidate != juce::File() && known.insert (candidate.getFullPathName()).second)
            chosen.add (candidate.getFullPathName());
    }
    if (! chosen.isEmpty())
    {
        summary.newFolders = chosen;
        auto all = folders;
        all.addArray (chosen);
        setFolders (all);
    }

    const auto records = std::make_shared<const std::vector<ImportTrack>> (std::move (present));
    try
    {
        importWrites = std::thread ([records] { mergeFiles (*records); });
    }
    catch (const std::system_error&)
    {
        mergeFiles (*records);   // no thread to be had: written now
    }

    changed();
    return summary;
}

} // namespace corandel
