#pragma once

#include "intake/Track.h"
#include "library/ImportRecords.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace corandel
{
class FileWriter;
struct PreparedImport;

// A file's user tags. Never written into the audio file.
struct Tags
{
    int colour = 0;          // 0 none, RED, AMBER, YELLOW, GREEN, BLUE, VIOLET, ROSE, WHITE
    int energy = 0;          // 0..5, 0 = none
    juce::StringArray moods;
    juce::String note;
    juce::String genre;

    bool isDefault() const;
};

// A user's list of tracks; a path may occur more than once.
struct Crate
{
    juce::String name;
    juce::StringArray files;
};

// One library row.
struct Entry
{
    juce::File file;
    juce::String title;
    juce::String artist;
    juce::String key;
    juce::String camelot;
    juce::String album;
    juce::String year;
    juce::String label;
    juce::String genre;
    double seconds = 0;
    double bpm = 0;
    bool analysed = false;
    bool played = false;
    bool hasArt = false;
    int colour = 0;
    int energy = 0;
    juce::StringArray moods;
    juce::String note;
    juce::String userGenre;
};

// The music library. Its lists belong to the message thread; workers work
// on copies and hand results back through callAsync, guarded by `alive`.
class Library
{
public:
    class Scanner;
    class Analyser;

    using LoadCallback = std::function<void (std::shared_ptr<const Track> track,
                                             TrackMemory memory,
                                             juce::String error)>;

    struct ImportSummary
    {
        int tracks = 0;
        int missing = 0;
        int hotCues = 0;
        int grids = 0;
        int crates = 0;
        int tagged = 0;
        int dropped = 0;   // copied from the result: tracks whose location gives no path
        juce::StringArray newFolders;
    };

    Library();
    ~Library();

    // Folders on disk (not created here).
    static juce::File cacheFolder();
    static juce::File libraryFolder();

    void setFolders (const juce::StringArray& list);
    // Why a path can't be a library folder (not a full path, the whole disk,
    // a system folder, a line break or control character in it); empty when
    // it can. The one check for every way a folder gets into the library.
    static juce::String folderRefusal (const juce::String& path);

    // Tags, moods and crates.
    Tags tagsFor (const juce::File& file) const;
    void setTags (const juce::File& file, const Tags& t);
    void removeCrate (int index);
    void removeFromCrate (int index, const juce::File& file);
    // Writes the tags file (and saveCrates the crates file) on the library's
    // writer thread; flushWrites waits until it is on disk (the destructor does too).
    void saveTags() const;
    void saveCrates() const;
    juce::StringArray genres() const;
    juce::StringArray moods();
    void addMood (const juce::String& mood);

    // Scanning.
    static std::vector<Entry> scanFolders (const juce::StringArray& folders,
                                           std::function<bool()> stop);
    // As above; folders that could not be read are named in `problems`.
    static std::vector<Entry> scanFolders (const juce::StringArray& folders,
                                           std::function<bool()> stop,
                                           juce::StringArray& problems);
    // File information a scan found missing or stale: each write makes one
    // track's information file (and its cover), so the rows can be shown
    // first; true when it wrote a cover. Until then the row claims none.
    struct InfoWrite
    {
        juce::File file;
        std::function<bool()> write;
    };
    using InfoWrites = std::vector<InfoWrite>;
    // As above, leaving those writes in `later` instead of doing them.
    static std::vector<Entry> scanFolders (const juce::StringArray& folders,
                                           std::function<bool()> stop,
                                           juce::StringArray& problems, InfoWrites* later);
    static bool isAudio (const juce::File& file);
    void scanned (std::vector<Entry> list);
    void scanned (std::vector<Entry> list, juce::StringArray problems);
    // Scans `folders` and analyses every new file on the calling thread
    // (the snapshot tool, which runs no message loop meanwhile).
    void scanNow();

    // Analysis results.
    void analysedOne (const juce::File& file, const Analysis& analysis, double seconds);
    // Covers a scan's deferred writes made: their rows now claim one.
    void coversWritten (const juce::Array<juce::File>& files);

    // File information and cover art.
    static void readFileInfo (const juce::File& file, Entry& entry);
    // As above; a missing or stale information file is left in `later` to write.
    static void readFileInfo (const juce::File& file, Entry& entry, InfoWrites* later);
    static juce::File artFile (const juce::File& file);
    // The side of the square JPEG artFile holds, at most.
    static constexpr int kArtSide = 220;

    // Analysis cache.
    static bool readCache (const juce::File& file, Analysis& analysis, TrackMemory& memory,
                           double& seconds, juce::String& title, juce::String& artist,
                           bool withWave);
    static void writeCache (const juce::File& file, const Analysis& analysis,
                            const TrackMemory& memory, double seconds,
                            const juce::String& title, const juce::String& artist);
    // False when the track has no analysis file yet or the write failed.
    static bool writeMemory (const juce::File& file, const TrackMemory& memory);
    // Cue points for a track's analysis file, written (and synced) on the
    // library's writer thread, and only when the file holds other ones:
    // the periodic save posts its decks' cues every time. A track without
    // an analysis file yet has nothing to keep them in. Deck loads read the
    // file only after what was posted before them is written.
    void keepMemory (const juce::File& file, const TrackMemory& memory);
    // Waits until everything posted to the library's writer is on disk.
    void flushWrites() const;
    // Why writes of the library's files failed since the last call.
    juce::StringArray writeFailures();
    // True when the grid was written (false: no cache file, or it could not be replaced).
    static bool writeGrid (const juce::File& file, double bpm, double firstBeat);

    // Import overlay.
    static void applyImported (const juce::File& file, Analysis& analysis, TrackMemory& memory);

    // An import's look-ups of the disk, for the import's own thread: which
    // tracks exist, which playlist entries name one, the folder each brings
    // (only for audio files that exist, only one + FOLDER would take, never
    // a hidden folder of home). Null when `stop` asked it to stop; a result
    // with an error is passed on as it is.
    static std::shared_ptr<PreparedImport> prepareImport (ImportResult result,
                                                          const std::function<bool()>& stop = {});
    // Merges a prepared import (not null, of a result without error) into the
    // library. Tags, crates and folders change at once; the overlay file
    // and the analysis caches are written on a thread of the import's own.
    ImportSummary mergeImport (std::shared_ptr<PreparedImport> prepared);
    // Both of the above on the calling thread.
    ImportSummary mergeImport (const ImportResult& result);
    // Waits until the last import's overlay and cache files are written.
    void finishImportWrites();

    // Loads a track for a deck on the loader pool.
    void load (const juce::File& file, LoadCallback callback);
    // Loads a track for the headphone preview. Only the newest request is
    // worth decoding: an older one still queued is dropped before it starts
    // (its callback never runs), and deck loads queued meanwhile go first.
    void loadPreview (const juce::File& file, LoadCallback callback);
    // Drops every preview request that has not started (DIG closed).
    void dropPreviews() { ++loadOrder->newestPreview; }

    // Shared with the loader jobs, which may outlive a shutdown wait.
    struct LoadOrder
    {
        std::atomic<int> deckLoadsWaiting { 0 };
        std::atomic<std::uint64_t> newestPreview { 0 };
    };
    std::shared_ptr<LoadOrder> loadOrder = std::make_shared<LoadOrder>();

    std::function<void()> onChange;
    // Counts the changes of the lists above, then calls onChange. Views that
    // edit entries or crates directly call it too, so caches built from the
    // entries (the browsers' search texts) know they are out of date.
    void changed();
    std::uint64_t changes = 0;
    // Counts the times `entries` was replaced (a scan's result): a row number
    // taken before then indexes another track, or none.
    std::uint64_t reshapes = 0;
    std::atomic<bool> closing { false };
    juce::StringArray folders;
    std::vector<Entry> entries;
    std::map<juce::String, Tags> tags;
    juce::StringArray customMoods;
    std::vector<Crate> crates;
    std::atomic<bool> scanning { false };
    std::atomic<int> toAnalyse { 0 };
    // Held by pointer: a pool whose jobs outlive the shutdown wait is left
    // to finish on its own rather than having its threads killed.
    std::unique_ptr<juce::ThreadPool> loader;
    std::unique_ptr<Scanner> scanner;
    std::unique_ptr<Analyser> analyser;
    std::shared_ptr<std::atomic<bool>> alive;

    // Why the last scan could not read some folders (and refused folders),
    // one line each, for the browser's status line.
    juce::StringArray scanProblems;

private:
    void readTagsFile();
    void readCratesFile();
    void stopScanner (int waitMs);
    void queueForAnalysis (const std::vector<Entry>& list);

    juce::StringArray refusedFolders;
    std::vector<std::unique_ptr<Scanner>> strayScanners;
    // Shared with the other libraries alive and with the loader jobs, which
    // wait for it and may outlive the library.
    std::shared_ptr<FileWriter> writer;
    std::thread importWrites;

    JUCE_DECLARE_NON_COPYABLE (Library)
};

// The worker threads. They reach the library only through closures posted
// to the message thread, so a thread that outlives its stop wait (left
// running rather than killed) never touches a destroyed library.
class Library::Scanner : public juce::Thread
{
public:
    Scanner (Library& owner, juce::StringArray foldersToWalk, std::shared_ptr<std::atomic<bool>> aliveFlag);
    ~Scanner() override;
    void run() override;
    void scanAndWrite();

    Library& library;
    juce::StringArray folders;
    std::shared_ptr<std::atomic<bool>> alive;
};

class Library::Analyser : public juce::Thread
{
public:
    Analyser (Library& owner, std::shared_ptr<std::atomic<bool>> aliveFlag);
    ~Analyser() override;
    void run() override;
    // Analyses and caches one file; false when the thread must stop.
    bool analyseOne (const juce::File& file);

    Library& library;
    juce::Array<juce::File> queue;
    juce::CriticalSection lock;
    std::shared_ptr<std::atomic<bool>> alive;
    // The analysis's cancel flag. The thread's own, not the library's
    // `closing`, so that it stays valid if the thread outlives the library.
    std::atomic<bool> cancel { false };
};

} // namespace corandel
