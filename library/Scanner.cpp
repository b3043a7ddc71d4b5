// The folder scanner: walks the library folders into rows, and installs a
// finished walk on the message thread.

#include "library/Library.h"

#include "intake/Analysis.h"
#include "intake/Decode.h"
#include "intake/Utf8.h"
#include "library/Folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace corandel
{
namespace
{
    // Rows that gained a cover are sent in batches, not one message each.
    constexpr juce::uint32 kCoverPostMs = 250;

    // Compared with "less than" in child(), so a file of exactly 2097152 bytes is still listed and
    // one a byte smaller is passed over without a problem entry.
    constexpr juce::int64 kMinTrackBytes = 2 * 1024 * 1024;
    // Checked after a row is added, so the walk ends with row 100001 in the list. The count covers
    // all library folders together, because they share one result.
    constexpr size_t kMaxEntries = 100000;
    // The library folder itself is depth 0. A folder at depth 257 is skipped quietly and the walk
    // goes on beside it.
    constexpr int kMaxDepth = 256;

    const char* const kAudioExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg",
                                             ".mp3", ".m4a", ".aac", ".caf" };

    std::string realPathOf (const std::string& path)
    {
        char resolved[PATH_MAX];
        if (::realpath (path.c_str(), resolved) == nullptr)
            return {};
        return resolved;
    }

    // Fills a row from the cache when it can, otherwise from the file's name. Only a cached row is
    // marked analysed here; queueForAnalysis and scanNow pick their work by that mark.
    Entry entryFor (const juce::File& file, Library::InfoWrites* later)
    {
        Entry entry;
        entry.file = file;
        Analysis analysis;
        TrackMemory memory;
        double seconds = 0;
        juce::String title, artist;
        if (Library::readCache (file, analysis, memory, seconds, title, artist, false))
        {
            entry.title = title;
            entry.artist = artist;
            entry.bpm = analysis.bpm;
            entry.key = analysis.key;
            entry.camelot = analysis.camelot;
            entry.seconds = seconds;
            entry.analysed = true;
        }
        else
        {
            titleFromFile (file, entry.artist, entry.title);
        }
        Library::readFileInfo (file, entry, later);
        return entry;
    }

    // One watched folder's walk. Every real folder is entered once, so links
    // that lead back into the walk end it instead of looping.
    class Walk
    {
    public:
        Walk (std::vector<Entry>& out, const std::function<bool()>& stopAsked, juce::StringArray& problemsOut,
              Library::InfoWrites* laterOut)
            : result (out), stop (stopAsked), problems (problemsOut), later (laterOut) {}

        // False once the walk must end (stop asked, or the result is full).
        bool folder (const std::string& path, int depth)
        {
            // The resolved path serves to recognise a folder and to test for system folders, so a
            // link into one is caught too. Opening and naming use the path as walked, so rows keep
            // the route through the link.
            const auto real = realPathOf (path);
            if (real.empty() || ! visited.insert (real).second)
                return true;
            if (depth > kMaxDepth || isSystemFolder (juce::File (utf8::decode (real.c_str()))))
                return true;

            DIR* dir = ::opendir (path.c_str());
            if (dir == nullptr)
            {
                // An unreadable folder is reported but returns true: false would end the whole
                // scan, not just this branch.
                problems.add ("can't read the folder " + utf8::decode (path.c_str()));
                return true;
            }
            // The loop ends through this flag, not a return from inside it, so that closedir is
            // reached when a child ends the walk. The handle stays open while subfolders are
            // walked.
            bool goOn = true;
            while (goOn)
            {
                const dirent* item = ::readdir (dir);
                if (item == nullptr)
                    break;
                // Copied because the entry belongs to the directory stream and a later readdir may
                // overwrite it.
                const std::string name (item->d_name);
                if (name == "." || name == "..")
                    continue;
                goOn = child (path + "/" + name, depth);
            }
            ::closedir (dir);
            return goOn;
        }

    private:
        bool child (const std::string& path, int depth)
        {
            struct stat info {};
            // stat follows links, so a linked folder or track is treated like its target; the
            // visited set is what stops link loops.
            if (::stat (path.c_str(), &info) != 0)
                return true;   // a broken link or a file gone meanwhile
            if (S_ISDIR (info.st_mode))
                return folder (path, depth + 1);
            if (! S_ISREG (info.st_mode))
                return true;
            // Asked before each regular file, ahead of the costly reading in entryFor, so a stop
            // takes effect within about one file.
            if (stop())
                return false;

            // A name that is not UTF-8 can't be named through juce::File.
            if (! utf8::isValid (path.data(), path.size()))
                return true;
            const juce::File file (utf8::decode (path.c_str()));
            if (! Library::isAudio (file) || (juce::int64) info.st_size < kMinTrackBytes)
                return true;
            result.push_back (entryFor (file, later));
            return result.size() <= kMaxEntries;
        }

        std::vector<Entry>& result;
        // Held by reference, like the result and the problems, so the caller's function must
        // outlive the walk.
        const std::function<bool()>& stop;
        juce::StringArray& problems;
        Library::InfoWrites* later;
        std::unordered_set<std::string> visited;
    };
}

bool Library::isAudio (const juce::File& file)
{
    // macOS keeps a file's extra attributes in a "._" companion with the same extension, which
    // would otherwise pass as audio.
    if (file.getFileName().startsWith ("._"))
        return false;
    const auto extension = file.getFileExtension().toLowerCase();
    for (const char* known : kAudioExtensions)
        if (extension == known)
            return true;
    return false;
}

std::vector<Entry> Library::scanFolders (const juce::StringArray& folders, std::function<bool()> stop)
{
    juce::StringArray ignored;
    return scanFolders (folders, std::move (stop), ignored);
}

std::vector<Entry> Library::scanFolders (const juce::StringArray& folders, std::function<bool()> stop,
                                         juce::StringArray& problems)
{
    return scanFolders (folders, std::move (stop), problems, nullptr);
}

std::vector<Entry> Library::scanFolders (const juce::StringArray& folders, std::function<bool()> stop,
                                         juce::StringArray& problems, InfoWrites* later)
{
    std::vector<Entry> result;
    for (const auto& text : folders)
    {
        // Tested before the File is built, since juce::File expects an absolute path.
        if (! juce::File::isAbsolutePath (text))
        {
            problems.add ("not a full folder path: " + text);
            continue;
        }
        const juce::File root (text);
        if (isSystemFolder (root))
        {
            problems.add (text + " is a system folder, not a library folder");
            continue;
        }
        if (! root.isDirectory())
        {
            problems.add ("can't find the folder " + root.getFullPathName());
            continue;
        }
        Walk walk (result, stop, problems, later);
        // False means stopped or full, so the remaining folders are left out and the rows found so
        // far are returned. The caller has to tell a stopped scan from a whole one.
        if (! walk.folder (root.getFullPathName().toStdString(), 0))
            break;
    }
    return result;
}

Library::Scanner::Scanner (Library& owner, juce::StringArray foldersToWalk,
                           std::shared_ptr<std::atomic<bool>> aliveFlag)
    : juce::Thread ("CORANDEL scan"), library (owner), folders (std::move (foldersToWalk)),
      alive (std::move (aliveFlag))
{
}

Library::Scanner::~Scanner()
{
    // Waits without a time limit: with a timeout JUCE would kill the thread midway. It must happen
    // here, while the members run() uses still exist.
    stopThread (-1);
}

void Library::Scanner::run()
{
    // An exception leaving the thread would end the program; a scan that ran
    // out of memory ends without a result.
    try
    {
        scanAndWrite();
    }
    catch (...)
    {
    }
}

void Library::Scanner::scanAndWrite()
{
    juce::StringArray problems;
    InfoWrites later;
    auto result = scanFolders (folders, [this] { return threadShouldExit(); }, problems, &later);
    // A stopped walk returns a partial list; posting it would replace the library's rows with only
    // part of them.
    if (threadShouldExit())
        return;

    // The messages may run after this Scanner is gone, so they capture the library pointer and a
    // share of the flag, never "this". The flag is read before the pointer is used.
    auto* owner = &library;
    juce::MessageManager::callAsync ([owner, flag = alive, list = std::move (result),
                                      problems = std::move (problems)] () mutable
    {
        if (flag->load())
            owner->scanned (std::move (list), std::move (problems));
    });

    // The rows are on their way; now the information files they were read
    // from, and the covers each row may claim once it can be shown.
    juce::Array<juce::File> covered;
    auto lastPost = juce::Time::getMillisecondCounter();
    const auto post = [&]
    {
        if (covered.isEmpty())
            return;
        // The batch is captured by copy, so clearing it below doesn't empty the message. These
        // messages are posted after the one with the rows, so the rows are installed first.
        juce::MessageManager::callAsync ([owner, flag = alive, files = covered]
        {
            if (flag->load())
                owner->coversWritten (files);
        });
        covered.clear();
        lastPost = juce::Time::getMillisecondCounter();
    };
    for (auto& info : later)
    {
        if (threadShouldExit())
            return;
        if (info.write())
            covered.add (info.file);
        // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967200 to
        // 160 gives 256, which is due.
        if (juce::Time::getMillisecondCounter() - lastPost >= kCoverPostMs)
            post();
    }
    // Sends the last batch, which may not have reached the time limit.
    post();
}

void Library::scanned (std::vector<Entry> list)
{
    scanned (std::move (list), {});
}

void Library::scanned (std::vector<Entry> list, juce::StringArray problems)
{
    // Taken from the old rows before they are replaced, as the scan knows nothing of what was
    // played. Paths are lower-cased on both sides, so a change of case keeps the mark; a new path
    // starts unplayed.
    std::unordered_map<juce::String, bool> playedByPath;
    playedByPath.reserve (entries.size());
    for (const auto& old : entries)
        playedByPath.emplace (old.file.getFullPathName().toLowerCase(), old.played);

    for (auto& entry : list)
    {
        const auto found = playedByPath.find (entry.file.getFullPathName().toLowerCase());
        entry.played = found != playedByPath.end() && found->second;
        const auto t = tagsFor (entry.file);
        entry.colour = t.colour;
        entry.energy = t.energy;
        entry.moods = t.moods;
        entry.note = t.note;
        entry.userGenre = t.genre;
    }

    entries = std::move (list);
    ++reshapes;
    scanning = false;
    // Starts again from the refused folders, so problems of an earlier scan don't pile up.
    scanProblems = refusedFolders;
    scanProblems.addArray (problems);
    queueForAnalysis (entries);
    changed();
}

// Does the scan and the analysis on the calling thread and returns when both are done.
void Library::scanNow()
{
    scanned (scanFolders (folders, [] { return false; }));
    {
        const juce::ScopedLock hold (analyser->lock);
        // scanned() has just queued the same files for the analyser; they are taken back because
        // the loop below handles them.
        analyser->queue.clearQuick();
    }
    // Files are copied out so that the loop holds no reference into the rows while analysedOne
    // runs.
    juce::Array<juce::File> fresh;
    for (const auto& entry : entries)
        if (! entry.analysed)
            fresh.add (entry.file);

    for (const auto& file : fresh)
    {
        juce::String error;
        auto track = decode (file, threadFormats(), error);
        // A file that can't be decoded is skipped, and its error text is dropped.
        if (track == nullptr)
            continue;
        auto analysis = analysis::analyse (track->audio, track->sampleRate);
        TrackMemory memory;
        applyImported (file, analysis, memory);
        // Samples over rate gives seconds: 13230000 at 44100 is 300. A rate of zero gives a length
        // of 0 instead of a division by zero.
        const double length = track->sampleRate > 0 ? track->audio.getNumSamples() / track->sampleRate : 0.0;
        writeCache (file, analysis, memory, length, track->title, track->artist);
        // Frees the decoded audio as soon as its last value is used, before the result is passed
        // on.
        track.reset();
        analysedOne (file, analysis, length);
    }
    toAnalyse = 0;
}

// Replaces whatever was still waiting, so files of an earlier list aren't analysed. The lock is
// taken afresh for each file, letting the analyser start while the rest are added.
void Library::queueForAnalysis (const std::vector<Entry>& list)
{
    {
        const juce::ScopedLock hold (analyser->lock);
        analyser->queue.clearQuick();
    }
    int queued = 0;
    for (const auto& entry : list)
    {
        if (entry.analysed)
            continue;
        const juce::ScopedLock hold (analyser->lock);
        analyser->queue.add (entry.file);
        analyser->notify();
        ++queued;
    }
    toAnalyse = queued;
}

} // namespace corandel
