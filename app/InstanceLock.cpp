#include "app/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corandel
{

InstanceLock::InstanceLock (const juce::File& folder)
{
    if (! folder.createDirectory())
        return;
    const auto path = folder.getChildFile (".running").getFullPathName();
    // Close-on-exec: a tool or file manager started from the program must
    // not keep the lock after the program quits.
    fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int result = 0;
    do
        result = ::flock (fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);

    if (result == 0)
        current = State::held;
    else if (errno == EWOULDBLOCK)
        current = State::takenByAnother;
}

InstanceLock::~InstanceLock()
{
    if (fd >= 0)
        ::close (fd);
}

} // namespace corandel
