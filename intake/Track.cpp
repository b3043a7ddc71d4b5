/*
 * Hands a dying track's sample buffer to the pool and turns remembered cue points into a var for
 * the JSON cache.
 */
#include "intake/Track.h"

#include "intake/BufferPool.h"

namespace corandel
{

Track::~Track()
{
    bufferpool::giveBack (audio);
}

juce::var TrackMemory::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("cue", cue);
    juce::Array<juce::var> cues;
    // Unset slots go in as -1, so a hot cue's position stays its number.
    for (double h : hot)
        cues.add (h);
    object->setProperty ("hot", cues);
    return juce::var (object);
}

} // namespace corandel
