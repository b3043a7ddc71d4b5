#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// Makes the window program run once per user and settings folder: an
// advisory lock on a file in the application-support folder. Each user's
// folder is their own, so another user's copy (or a copy run with another
// home, as the tests run it) never stands in the way, and no other user can
// make the lock file fail. The system drops the lock when the process ends,
// however it ends.
class InstanceLock
{
public:
    enum class State { held, takenByAnother, unavailable };

    explicit InstanceLock (const juce::File& folder);
    ~InstanceLock();

    InstanceLock (const InstanceLock&) = delete;
    InstanceLock& operator= (const InstanceLock&) = delete;

    // `unavailable`: the folder or file could not be made; the program runs
    // unlocked rather than not at all.
    State state() const { return current; }

private:
    int fd = -1;
    State current = State::unavailable;
};

} // namespace corandel
