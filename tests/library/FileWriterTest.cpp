/*
 * Checks that FileWriter runs posted jobs one after another on its own thread and keeps only the
 * newest waiting job for each target. Two tests hold that thread in a Gate job while they post
 * more, then open the gate and wait through flush() or the destructor. A job fails by returning a
 * message or by throwing.
 */
#include "library/FileWriter.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace corandel
{
namespace
{

// Holds the writer's thread inside a first job until released, so that
// what is posted meanwhile waits in the line.
struct Gate
{
    // open must stay the first member, because opened is made from it.
    std::promise<void> open;
    std::shared_future<void> opened { open.get_future().share() };

    FileWriter::Job job()
    {
        // The job captures its own copy of the future, so it does not refer back to the Gate.
        return [f = opened] {
            f.wait();
            return juce::String();
        };
    }
};

struct FileWriterTest : ::testing::Test
{
    // Jobs fill ran on the writer's thread; the tests read it only once flush() or the destructor
    // has waited for them.
    std::mutex lock;
    std::vector<juce::String> ran;

    FileWriter::Job note (const juce::String& what)
    {
        return [this, what] {
            const std::lock_guard<std::mutex> hold (lock);
            ran.push_back (what);
            return juce::String();
        };
    }
};

TEST_F (FileWriterTest, TargetsInTheOrderPostedAndOnlyTheNewestOfEach)
{
    FileWriter writer;
    Gate gate;
    writer.post ("gate", gate.job());
    writer.post ("a", note ("a1"));
    writer.post ("b", note ("b1"));
    writer.post ("a", note ("a2"));   // takes a1's place in the line
    writer.post ("c", note ("c1"));
    gate.open.set_value();
    writer.flush();
    EXPECT_EQ (ran, (std::vector<juce::String> { "a2", "b1", "c1" }));
    // The gate and three notes ran; a1 was replaced before its turn.
    EXPECT_EQ (writer.jobsRun(), 4);

    // once a job has run, the next one for its target runs again
    writer.post ("a", note ("a3"));
    writer.flush();
    EXPECT_EQ (ran.back(), "a3");
}

TEST_F (FileWriterTest, TheDestructorRunsWhatStillWaits)
{
    Gate gate;
    {
        FileWriter writer;
        writer.post ("gate", gate.job());
        writer.post ("a", note ("a"));
        writer.post ("b", note ("b"));
        // Without this the destructor would wait for the gate job forever.
        gate.open.set_value();
    }
    EXPECT_EQ (ran, (std::vector<juce::String> { "a", "b" }));
}

TEST_F (FileWriterTest, FailuresAreKeptUntilTakenAndTold)
{
    std::atomic<int> told { 0 };
    FileWriter writer ([&] { ++told; });
    writer.post ("a", [] { return juce::String ("could not write a"); });
    // The message is built from the target's name, not from the exception's text.
    writer.post ("b", [] () -> juce::String { throw std::runtime_error ("disk gone"); });
    writer.post ("c", note ("c"));
    writer.flush();
    EXPECT_EQ (told.load(), 2);
    EXPECT_EQ (writer.takeFailures(), (juce::StringArray { "could not write a", "could not write b" }));
    EXPECT_TRUE (writer.takeFailures().isEmpty());
    EXPECT_EQ (ran, (std::vector<juce::String> { "c" })) << "a failure stops nothing after it";
}

TEST_F (FileWriterTest, LibrariesAliveTogetherShareOneWriter)
{
    auto first = FileWriter::shared();
    EXPECT_EQ (FileWriter::shared(), first);
    std::weak_ptr<FileWriter> gone = first;
    first.reset();
    EXPECT_TRUE (gone.expired()) << "the last owner takes it down";
}

} // namespace
} // namespace corandel
