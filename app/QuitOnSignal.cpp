#include "app/QuitOnSignal.h"

#include <atomic>
#include <csignal>

namespace corandel
{
namespace
{
std::atomic<bool> quitAsked { false };

extern "C" void askToQuit (int)
{
    quitAsked.store (true);
}
} // namespace

QuitOnSignal::QuitOnSignal (std::function<void()> quit) : onQuit (std::move (quit))
{
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    startTimer (100);
}

QuitOnSignal::~QuitOnSignal()
{
    stopTimer();
    std::signal (SIGTERM, SIG_DFL);
    std::signal (SIGINT, SIG_DFL);
}

void QuitOnSignal::timerCallback()
{
    if (quitAsked.exchange (false) && onQuit)
        onQuit();
}

} // namespace corandel
