#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace corandel
{

// Writes files on a thread of its own, so that the message thread never
// waits for a disk's sync (which takes a second while a recording streams).
// Each job names its target: a job posted while another for the same target
// still waits takes that one's place in the line (only the newest state is
// worth writing); jobs for different targets run in the order posted.
// A job answers why it failed, or nothing; failures are kept until taken.
// flush() waits for everything posted; the destructor runs what still waits.
class FileWriter
{
public:
    using Job = std::function<juce::String()>;

    // `failed`, when given, is called on the writer's thread after a failure
    // was kept, so that its owner can fetch it on its own thread.
    explicit FileWriter (std::function<void()> failed = {});
    ~FileWriter();

    // The writer of the library's own files (tags, crates, cue points).
    // Libraries alive at the same time share it, so a library that reads a
    // file first waits for what the others posted.
    static std::shared_ptr<FileWriter> shared();

    void post (const juce::String& target, Job job);
    // Waits until every job posted so far has run.
    void flush();
    // The failures since the last call, oldest first.
    juce::StringArray takeFailures();
    // How many jobs have run (tests).
    int jobsRun() const;

private:
    struct Waiting
    {
        juce::String target;
        Job job;
    };

    void run();

    const std::function<void()> onFailure;
    mutable std::mutex lock;
    std::condition_variable wake, idle;
    std::deque<Waiting> waiting;
    juce::StringArray failures;
    bool busy = false;
    bool stopping = false;
    int ran = 0;
    std::thread worker;
};

} // namespace corandel
