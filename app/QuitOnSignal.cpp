/*
 * Carries a signal to the message thread in steps: the handler writes a byte to a pipe, the
 * listener thread reads it and posts a call, and the message loop runs onQuit. The destructor ends
 * the thread through the same pipe, with a different byte.
 */
#include "app/QuitOnSignal.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corandel
{
namespace
{
// One program, one pair of signals: the pipe is the process's.
int wakeRead = -1, wakeWrite = -1;

constexpr char kSignalled = 's';
constexpr char kStop = 'x';

extern "C" void askToQuit (int)
{
    // The handler can interrupt code that is about to read errno, so write must not leave its own
    // value there.
    const int saved = errno;
    const char byte = kSignalled;
    [[maybe_unused]] const auto written = ::write (wakeWrite, &byte, 1);
    errno = saved;
}
} // namespace

QuitOnSignal::QuitOnSignal (std::function<void()> quit)
    : onQuit (std::move (quit)), self (std::make_shared<QuitOnSignal*> (this))
{
    int ends[2];
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return;   // no pipe: the signals keep their default, an immediate exit
    // Both ends are set before the handlers are installed, because askToQuit writes to wakeWrite
    // as soon as a signal arrives.
    wakeRead = ends[0];
    wakeWrite = ends[1];
    ::fcntl (wakeWrite, F_SETFL, O_NONBLOCK);   // a full pipe already holds a quit

    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    listener = std::thread ([this] { listen(); });
}

QuitOnSignal::~QuitOnSignal()
{
    // No thread means the pipe could not be made, so there are no handlers or descriptors to undo.
    if (! listener.joinable())
        return;
    // The handlers come off before the pipe is closed, since they write to it.
    std::signal (SIGTERM, SIG_DFL);
    std::signal (SIGINT, SIG_DFL);
    const char byte = kStop;
    while (::write (wakeWrite, &byte, 1) < 0 && errno == EINTR)
    {
    }
    listener.join();
    ::close (wakeRead);
    ::close (wakeWrite);
    wakeRead = wakeWrite = -1;
}

void QuitOnSignal::listen()
{
    // A posted call may run after this object is gone. It holds only a weak pointer, so it then
    // finds nothing and does nothing.
    std::weak_ptr<QuitOnSignal*> weak = self;
    for (;;)
    {
        char byte = 0;
        const auto got = ::read (wakeRead, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == kStop)
            return;
        juce::MessageManager::callAsync ([weak] {
            if (auto alive = weak.lock(); alive != nullptr && (*alive)->onQuit)
                (*alive)->onQuit();
        });
    }
}

} // namespace corandel
