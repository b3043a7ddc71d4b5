// Track loading on the loader pool: decode, take the cached analysis (fitting
// an old grid onto the kicks once) or analyse afresh, hand the track back.

#include "library/Library.h"
#include "library/FileWriter.h"
#include "library/LibraryFiles.h"

#include "intake/Analysis.h"
#include "intake/Decode.h"

#include <cmath>
#include <optional>

namespace corandel
{
namespace
{
    constexpr double kGridTolerance = 0.000001;
    constexpr double kOnLineSeconds = 0.0015;

    struct LoadResult
    {
        std::shared_ptr<const Track> track;
        TrackMemory memory;
        juce::String error;
        bool fresh = false;
        juce::File file;
        Analysis analysis;
        double seconds = 0;
    };

    double lengthOf (const Track& track)
    {
        return track.sampleRate > 0 ? track.audio.getNumSamples() / track.sampleRate : 0.0;
    }

    // A point on an old grid line follows that line to the new grid, and is
    // brought back to the new line nearest where it was.
    double moveWithGrid (double c, double oldFirst, double oldBeat, double newFirst, double newBeat)
    {
        if (c < 0)
            return c;
        const double n = std::round ((c - oldFirst) / oldBeat);
        if (std::abs (c - (oldFirst + n * oldBeat)) > kOnLineSeconds)
            return c;
        double t = newFirst + n * newBeat;
        if (std::abs (t - c) > newBeat / 2)
            t -= std::round ((t - c) / newBeat) * newBeat;
        return std::max (t, 0.0);
    }

    void snapOnLoad (const Track& track, Analysis& a, TrackMemory& memory)
    {
        bool moved = false;
        double oldBpm = a.bpm, oldFirst = a.firstBeat;
        if (a.heardBpm > 1)
        {
            moved = std::abs (a.firstBeat - a.heardFirst) > kGridTolerance
                    || std::abs (a.bpm - a.heardBpm) > kGridTolerance;
            oldBpm = a.heardBpm;
            oldFirst = a.heardFirst;
        }

        double newBpm = oldBpm, newFirst = oldFirst;
        analysis::snapGrid (track.audio, track.sampleRate, oldBpm, oldFirst, newBpm, newFirst);
        if (! (newBpm > 1) || ! std::isfinite (newFirst))
        {
            newBpm = oldBpm;
            newFirst = oldFirst;
        }

        if (! moved)
        {
            const double oldBeat = 60.0 / oldBpm, newBeat = 60.0 / newBpm;
            memory.cue = moveWithGrid (memory.cue, oldFirst, oldBeat, newFirst, newBeat);
            for (auto& hot : memory.hot)
                hot = moveWithGrid (hot, oldFirst, oldBeat, newFirst, newBeat);
            a.bpm = newBpm;
            a.firstBeat = newFirst;
        }
        a.heardBpm = newBpm;
        a.heardFirst = newFirst;
        a.snap = true;
    }

    LoadResult runLoad (const juce::File& file)
    {
        LoadResult result;
        result.file = file;

        auto track = decode (file, threadFormats(), result.error);
        if (track == nullptr)
            return result;

        // What the cache holds now, so that cue points saved meanwhile win.
        const auto before = libfiles::storedMemory (file);
        Analysis analysis;
        double seconds = 0;
        juce::String title, artist;
        const bool cached = Library::readCache (file, analysis, result.memory, seconds, title, artist, true)
                            && ! analysis.wave.empty();

        if (cached)
        {
            track->analysis = std::move (analysis);
            if (! track->analysis.snap && track->analysis.bpm > 1)
            {
                snapOnLoad (*track, track->analysis, result.memory);
                result.seconds = lengthOf (*track);
                result.memory = libfiles::writeCacheKeepingNewerCues (file, track->analysis, result.memory, before,
                                                                      result.seconds, track->title, track->artist);
            }
        }
        else
        {
            track->analysis = analysis::analyse (track->audio, track->sampleRate);
            Library::applyImported (file, track->analysis, result.memory);
            result.seconds = lengthOf (*track);
            result.fresh = true;
            result.memory = libfiles::writeCacheKeepingNewerCues (file, track->analysis, result.memory, before,
                                                                  result.seconds, track->title, track->artist);
            result.analysis = track->analysis;
            result.analysis.wave = {};   // the rows need no waveform
        }

        result.track = std::shared_ptr<const Track> (std::move (track));
        return result;
    }
}

namespace
{
    // Decodes on the calling loader thread and answers on the message thread,
    // unless the library is gone by then.
    void loadAndReply (Library* owner, const std::shared_ptr<std::atomic<bool>>& flag, const juce::File& file,
                       const Library::LoadCallback& callback)
    {
        juce::Thread::setCurrentThreadName ("CORANDEL loader");
        // An exception leaving a pool thread would end the program: a load
        // that ran out of memory is answered as a file that can't be read.
        try
        {
            auto result = std::make_shared<LoadResult>();
            try
            {
                *result = runLoad (file);
            }
            catch (const std::exception&)
            {
                *result = LoadResult();
                result->file = file;
                result->error = "can't read " + file.getFileName();
            }
            juce::MessageManager::callAsync ([owner, flag, callback, result]
            {
                if (! flag->load())
                    return;
                if (result->fresh)
                    owner->analysedOne (result->file, result->analysis, result->seconds);
                callback (result->track, result->memory, result->error);
            });
        }
        catch (...)
        {
        }
    }
}

void Library::load (const juce::File& file, LoadCallback callback)
{
    auto order = loadOrder;
    ++order->deckLoadsWaiting;
    loader->addJob ([owner = this, flag = alive, order, writes = writer, file, callback = std::move (callback)]
    {
        --order->deckLoadsWaiting;
        writes->flush();   // cue points kept before this load are in the file
        loadAndReply (owner, flag, file, callback);
    });
}

void Library::loadPreview (const juce::File& file, LoadCallback callback)
{
    auto order = loadOrder;
    const auto request = ++order->newestPreview;
    std::function<juce::ThreadPoolJob::JobStatus()> job = [owner = this, flag = alive, order, request, writes = writer,
                                                          file, callback = std::move (callback)]
    {
        if (order->newestPreview.load() != request)
            return juce::ThreadPoolJob::jobHasFinished;
        // the pool moves a job that wants another go behind the queued deck loads
        if (order->deckLoadsWaiting.load() > 0)
            return juce::ThreadPoolJob::jobNeedsRunningAgain;
        writes->flush();
        loadAndReply (owner, flag, file, callback);
        return juce::ThreadPoolJob::jobHasFinished;
    };
    loader->addJob (std::move (job));
}

} // namespace corandel
