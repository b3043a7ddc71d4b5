/*
 * Runs posted jobs one at a time on a single thread, which sleeps until there is work or a stop.
 * The queue, the busy and stop flags, the failures and the count share one mutex, which is
 * released while a job or the failure callback runs, so posting never waits for a disk.
 */
#include "library/FileWriter.h"

#include <algorithm>

namespace corandel
{

// The worker is declared last in the class, so the mutex, queue and flags exist before run() first
// touches them.
FileWriter::FileWriter (std::function<void()> failed) : onFailure (std::move (failed)), worker ([this] { run(); }) {}

FileWriter::~FileWriter()
{
    {
        // Set under the lock, so the change cannot slip between the worker's test of its condition
        // and its going to sleep, which would leave join() waiting forever.
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

std::shared_ptr<FileWriter> FileWriter::shared()
{
    static std::mutex guard;
    // A weak pointer, so the writer ends with its last holder and a later call makes a new one.
    static std::weak_ptr<FileWriter> current;
    const std::lock_guard<std::mutex> hold (guard);
    auto writer = current.lock();
    if (writer == nullptr)
    {
        writer = std::make_shared<FileWriter>();
        current = writer;
    }
    return writer;
}

void FileWriter::post (const juce::String& target, Job job)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        const auto same = std::find_if (waiting.begin(), waiting.end(),
                                        [&] (const Waiting& w) { return w.target == target; });
        if (same != waiting.end())
            same->job = std::move (job);
        else
            waiting.push_back ({ target, std::move (job) });
    }
    wake.notify_one();
}

void FileWriter::flush()
{
    std::unique_lock<std::mutex> hold (lock);
    // An empty queue is not enough: the job being run has already left it, and only busy still
    // shows it.
    idle.wait (hold, [this] { return waiting.empty() && ! busy; });
}

juce::StringArray FileWriter::takeFailures()
{
    const std::lock_guard<std::mutex> hold (lock);
    auto taken = failures;
    failures.clear();
    return taken;
}

int FileWriter::jobsRun() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return ran;
}

void FileWriter::run()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [this] { return ! waiting.empty() || stopping; });
        if (waiting.empty())
            break;   // stopping, and everything posted has run
        auto next = std::move (waiting.front());
        // Once taken off, a job can no longer be replaced: a new post for its target queues behind
        // it.
        waiting.pop_front();
        busy = true;
        hold.unlock();

        // An exception leaving the thread would end the program; the file on
        // disk stays as it was, and the failure is told.
        juce::String failure;
        try
        {
            failure = next.job();
        }
        catch (...)
        {
            failure = "could not write " + next.target;
        }

        hold.lock();
        busy = false;
        ++ran;
        if (failure.isNotEmpty())
            failures.add (failure);
        if (waiting.empty())
            idle.notify_all();
        if (failure.isNotEmpty() && onFailure)
        {
            // Unlocked, so that the callback may call takeFailures() or post() without a deadlock.
            // flush() can return before the callback has run.
            hold.unlock();
            onFailure();
            hold.lock();
        }
    }
    idle.notify_all();
}

} // namespace corandel
