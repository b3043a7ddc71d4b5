#include "engine/Engine.h"

#include <algorithm>
#include <cmath>

namespace corandel
{

void Engine::listen (std::shared_ptr<const Track> track, double startFraction)
{
    if (track == nullptr)
    {
        listening.store (false); // fades out; the tracks stay where they are
        return;
    }

    listenTrack = track;
    const double start = std::clamp (startFraction, 0.0, 1.0);
    std::shared_ptr<const Track> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (loadLock);
        replaced = std::move (listenNext);
        listenNext = std::move (track);
        listenNextStart = start;
        listenNew = true;
    }
    listenSeek.store (start);
    listening.store (true);
    // a preview replaced before it was installed is let go here, on this thread
}

// Under loadLock, before the decks. Every install takes a place in the
// release list, also when no preview was playing.
void Engine::installPreview()
{
    if (! listenNew || ! releaseListHasRoom())
        return;
    releaseList.push_back (std::move (listenCurrent));
    listenCurrent = std::move (listenNext);
    listenNext = nullptr;
    listenNew = false;

    // The audio thread may already have taken this listen's seek against the
    // previous track; start the new one where it was asked for, from silence.
    if (listenCurrent != nullptr && listenCurrent->audio.getNumSamples() >= 2)
    {
        listenPos = listenNextStart * (double) (listenCurrent->audio.getNumSamples() - 1);
        listenFade = 0;
    }
}

// Adds the preview into the headphone bus after it was clipped: the preview
// is neither limited nor clipped, and the master never hears it.
void Engine::renderPreview (int n)
{
    const Track* track = listenCurrent.get();
    if (track == nullptr || track->audio.getNumChannels() < 1 || track->audio.getNumSamples() < 2)
        return;
    const double last = (double) (track->audio.getNumSamples() - 1);

    const double seek = listenSeek.exchange (-1.0);
    if (seek >= 0)
    {
        listenPos = seek * last;
        listenFade = 0; // every start or seek fades in from silence
    }

    const bool on = listening.load();
    if (! on && listenFade <= 0)
        return;

    const double rate = std::max (deviceRate.load(), 1.0);
    // The phones level is outside input (a controller, the saved state):
    // clamped here so that no stored value can blast the headphones.
    const float phones = params.phones.load();
    const float level = (std::isfinite (phones) ? std::clamp (phones, 0.0f, 1.0f) : 0.0f) * 0.7f;
    const float fadeStep = (float) (1.0 / (0.008 * rate));
    const double speed = track->sampleRate / rate;
    const float* srcL = track->audio.getReadPointer (0);
    const float* srcR = track->audio.getReadPointer (std::min (1, track->audio.getNumChannels() - 1));

    for (int i = 0; i < n; ++i)
    {
        listenFade = on ? std::min (listenFade + fadeStep, 1.0f) : std::max (listenFade - fadeStep, 0.0f);
        const auto k = (int) listenPos;
        if (k >= (int) last)
        {
            listening.store (false); // the end stops at once, without a fade
            listenFade = 0;
            break;
        }
        const float w = (float) (listenPos - k);
        const float l = srcL[k] + (srcL[k + 1] - srcL[k]) * w;
        const float r = srcR[k] + (srcR[k + 1] - srcR[k]) * w;
        const float gain = listenFade * level;
        phonesL[(size_t) i] += l * gain;
        phonesR[(size_t) i] += r * gain;
        listenPos += speed;
    }
    listenFraction.store (std::clamp (listenPos / last, 0.0, 1.0));
}

} // namespace corandel
