#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace corandel
{

// Turns SIGTERM and SIGINT into an orderly quit on the message thread, so a
// logout or a kill from a shell still saves the settings and the library.
// The handler writes a byte to a pipe that a thread of this class sleeps
// on: nothing wakes while no signal comes.
class QuitOnSignal
{
public:
    explicit QuitOnSignal (std::function<void()> quit);
    ~QuitOnSignal();

    QuitOnSignal (const QuitOnSignal&) = delete;
    QuitOnSignal& operator= (const QuitOnSignal&) = delete;

private:
    void listen();

    std::function<void()> onQuit;
    // Held by the message thread's quit calls: they do nothing once this is gone.
    std::shared_ptr<QuitOnSignal*> self;
    std::thread listener;
};

} // namespace corandel
