/*
 * Drives the audio callback and carries tracks from the message thread to the four decks. Each
 * callback installs waiting tracks, settles the master, applies queued commands and renders the
 * output in chunks of at most blockSize samples. A load waits under loadLock until a callback gets
 * that lock; the track it replaces goes onto releaseList, so freeReleased can destroy it away from
 * the audio thread. The buffers must be sized before process runs, which the constructor ensures
 * with default values.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>

namespace corandel
{

Engine::Engine()
{
    releaseList.reserve (kReleaseSlots);
    recorderThread.startThread (juce::Thread::Priority::normal);
    prepare (48000.0, 512);
}

Engine::~Engine()
{
    // The recording ends while the recorder thread is still running; only then is that thread
    // stopped, with up to two seconds to finish.
    stopRecording();
    recorderThread.stopThread (2000);
}

void Engine::prepare (double sampleRate, int newBlockSize)
{
    const double rate = sampleRate > 0 ? sampleRate : 48000.0;
    deviceRate.store (rate);
    // process advances by blockSize, so it must stay above zero. With 512, a callback of 1200
    // samples renders as 512, 512 and 176.
    blockSize = std::max (newBlockSize, 16);

    for (auto& deck : decks)
        deck.prepare (rate);

    mixer.prepare (rate, blockSize);

    const auto zeros = [this] (std::vector<float>& v) { v.assign ((size_t) blockSize, 0.0f); };
    zeros (mixer.cueL);
    zeros (mixer.cueR);
    for (int d = 0; d < 4; ++d)
    {
        zeros (channelL[d]);
        zeros (channelR[d]);
    }
    zeros (masterL);
    zeros (masterR);
    zeros (phonesL);
    zeros (phonesR);
}

void Engine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const double rate = device->getCurrentSampleRate();
    const int buffer = device->getCurrentBufferSizeSamples();
    prepare (rate, std::max (buffer, 512));
    latency.store ((device->getOutputLatencyInSamples() + buffer) / std::max (rate, 1.0));
}

void Engine::audioDeviceStopped()
{
}

void Engine::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    process (outputs, numOutputs, numSamples);
    const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    const double blockSeconds = numSamples / std::max (deviceRate.load(), 1.0);
    // A callback of zero samples is skipped, as it would divide by zero. At 48000 Hz, 512 samples
    // last 10.67 ms, so a 5.33 ms render counts as 0.5.
    if (blockSeconds > 0)
        cpuLoad.store ((float) (0.9 * cpuLoad.load() + 0.1 * (elapsed / blockSeconds)));
}

void Engine::process (float* const* outputs, int numOutputs, int numSamples)
{
    // Flush-to-zero for the whole render: reverb and echo tails otherwise settle
    // into subnormal numbers and stay there at a much higher cost per sample.
    const juce::ScopedNoDenormals noDenormals;
    installPending();
    // Commands look up the current master, and may change what the choice rests on, so it is made
    // again before rendering.
    pickMaster();
    drainCommands();
    pickMaster();

    for (int offset = 0; offset < numSamples; offset += blockSize)
        renderBlock (outputs, numOutputs, offset, std::min (blockSize, numSamples - offset));
}

// ---- track hand-over --------------------------------------------------------

void Engine::load (int deck, std::shared_ptr<const Track> track, const TrackMemory& memory)
{
    const int d = clampDeck (deck);
    // Declared outside the locked scope, so a replaced track is destroyed only after the lock is
    // released.
    std::shared_ptr<const Track> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (loadLock);
        replaced = std::move (pendingTrack[d]);
        pendingTrack[d] = track;
        pendingMemory[d] = memory;
        pendingLoad[d] = true;
        deckTracks[d] = std::move (track);
    }
    // A track replaced before it was installed is let go here, on this thread.
}

std::shared_ptr<const Track> Engine::trackOf (int deck)
{
    const juce::SpinLock::ScopedLockType lock (loadLock);
    return deckTracks[clampDeck (deck)];
}

std::shared_ptr<const Track> Engine::publishedTrack (int deck)
{
    const int d = clampDeck (deck);
    const juce::SpinLock::ScopedLockType lock (loadLock);
    return pendingLoad[d] ? nullptr : deckTracks[d];
}

void Engine::freeReleased()
{
    std::vector<std::shared_ptr<const Track>> released;
    {
        const juce::SpinLock::ScopedLockType lock (loadLock);
        released = std::move (releaseList);
        releaseList = {};
        releaseList.reserve (kReleaseSlots);
    }
    // Tracks whose last owner was the list are destroyed here.
}

void Engine::installPending()
{
    // The audio thread must not wait here: if the lock is busy, the pending flags stay set and a
    // later callback tries again.
    const juce::SpinLock::ScopedTryLockType lock (loadLock);
    if (! lock.isLocked())
        return;

    installPreview();
    for (int d = 0; d < 4; ++d)
    {
        if (! pendingLoad[d] || ! releaseListHasRoom())
            continue;
        // The list becomes a second owner, so setTrack cannot drop the last reference on this
        // thread. The reserved capacity keeps push_back from allocating; with the list full, the
        // load stays pending.
        releaseList.push_back (decks[(size_t) d].track);
        decks[(size_t) d].setTrack (std::move (pendingTrack[d]), pendingMemory[d]);
        pendingTrack[d] = nullptr;
        pendingLoad[d] = false;
    }
}

} // namespace corandel
