#pragma once

#include "library/Library.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace corandel
{

// The tags file's text, laid out exactly as JUCE's multi-line JSON writer
// lays it out, but built in one pass: a JSON object of thousands of tracks
// made property by property costs quadratic time.
juce::String tagsFileText (const std::map<juce::String, Tags>& tags, const juce::StringArray& customMoods);

juce::var tagsToVar (const Tags& tags);
juce::var jsonArrayOf (const juce::StringArray& texts);

// Writes the tags file on a thread of its own, so that a tag edit on a big
// library never waits for the disk. Only the newest content posted is
// written; the destructor writes what is still pending before it returns.
// Libraries alive at the same time share one writer (`shared`), so a
// library that reads the file first waits for what the others posted.
class TagsWriter
{
public:
    TagsWriter();
    ~TagsWriter();

    static std::shared_ptr<TagsWriter> shared();

    void post (const juce::File& target, std::map<juce::String, Tags> tags, juce::StringArray customMoods);
    // Waits until everything posted is on disk (or failed to get there).
    void flush();
    // How many files were written (tests).
    int writes() const;

private:
    struct Job
    {
        juce::File target;
        std::map<juce::String, Tags> tags;
        juce::StringArray moods;
    };

    void run();

    mutable std::mutex lock;
    std::condition_variable wake, idle;
    std::optional<Job> pending;
    bool busy = false;
    bool stopping = false;
    int written = 0;
    std::thread worker;
};

} // namespace corandel
