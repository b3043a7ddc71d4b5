/*
 * Checks that QuitOnSignal turns SIGTERM and SIGINT into a callback on the message thread, and
 * that destroying it drops a waiting callback and restores the default action. The tests raise
 * real signals in their own process and pump JUCE's queue by hand, as no dispatch loop runs here.
 */
#include "app/QuitOnSignal.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>

namespace juce
{
// Declared here so the tests can pump the queue themselves. Given true, it returns false at once
// when nothing is waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel
{
namespace
{
// Runs the message thread's queue until `done` holds or ten seconds pass.
template <typename Done>
void dispatchUntil (Done done)
{
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

TEST (QuitOnSignal, EachSignalAsksToQuitOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int quits = 0;
    bool onMessageThread = true;
    QuitOnSignal quitOnSignal ([&] {
        ++quits;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    for (const int signal : { SIGTERM, SIGINT })
    {
        const int before = quits;
        ASSERT_EQ (std::raise (signal), 0);
        dispatchUntil ([&] { return quits > before; });
        EXPECT_EQ (quits, before + 1) << "signal " << signal;
    }
    EXPECT_TRUE (onMessageThread);
}

TEST (QuitOnSignal, AQuitStillQueuedWhenItIsGoneDoesNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int quits = 0;
    {
        QuitOnSignal quitOnSignal ([&] { ++quits; });
        // The queue is not run before the scope ends, so the quit is still waiting when
        // quitOnSignal is destroyed.
        ASSERT_EQ (std::raise (SIGTERM), 0);
    }
    // The default action is back: a signal now would end the test, so none is sent.
    struct sigaction now {};
    // With a null new action, sigaction only reports the current one.
    sigaction (SIGTERM, nullptr, &now);
    EXPECT_EQ (now.sa_handler, SIG_DFL);

    // Absence can only be shown by waiting: a leftover message gets 200 ms to arrive.
    const auto end = juce::Time::getMillisecondCounter() + 200;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    EXPECT_EQ (quits, 0);
}

} // namespace
} // namespace corandel
