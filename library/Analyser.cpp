// The background analyser: one file at a time, first in first out, from
// the queue that each installed scan result refills.

#include "library/Library.h"
#include "library/LibraryFiles.h"

#include "intake/Analysis.h"
#include "intake/Decode.h"

namespace corandel
{
namespace
{
    constexpr int kIdleWaitMs = 500;

    double lengthOf (const Track& track)
    {
        return track.sampleRate > 0 ? track.audio.getNumSamples() / track.sampleRate : 0.0;
    }
}

Library::Analyser::Analyser (Library& owner, std::shared_ptr<std::atomic<bool>> aliveFlag)
    : juce::Thread ("CORANDEL analyse"), library (owner), alive (std::move (aliveFlag))
{
}

Library::Analyser::~Analyser()
{
    cancel = true;
    stopThread (-1);
}

void Library::Analyser::run()
{
    while (! threadShouldExit())
    {
        juce::File file;
        {
            const juce::ScopedLock hold (lock);
            if (! queue.isEmpty())
                file = queue.removeAndReturn (0);
        }
        if (file.getFullPathName().isEmpty())
        {
            wait (kIdleWaitMs);
            continue;
        }

        // An exception leaving the thread would end the program: a file whose
        // analysis ran out of memory is skipped, and is tried again next start.
        try
        {
            if (! analyseOne (file))
                return;
        }
        catch (...)
        {
        }
    }
}

bool Library::Analyser::analyseOne (const juce::File& file)
{
    Analysis analysis;
    TrackMemory memory;
    double seconds = 0;
    juce::String title, artist;
    if (Library::readCache (file, analysis, memory, seconds, title, artist, false))
        return true;

    juce::String error;
    auto track = decode (file, threadFormats(), error);
    if (track == nullptr)
        return true;
    if (threadShouldExit())
        return false;

    analysis = analysis::analyse (track->audio, track->sampleRate, &cancel);
    // A run cut short is incomplete: caching it would mark the file as
    // analysed for good.
    if (cancel.load())
        return false;

    Library::applyImported (file, analysis, memory);
    seconds = lengthOf (*track);
    libfiles::writeCacheKeepingNewerCues (file, analysis, memory, std::nullopt,
                                          seconds, track->title, track->artist);
    track.reset();

    analysis.wave = {};   // the rows need no waveform
    auto* owner = &library;
    juce::MessageManager::callAsync ([owner, flag = alive, file, analysis, seconds]
    {
        if (flag->load())
            owner->analysedOne (file, analysis, seconds);
    });
    return true;
}

} // namespace corandel
