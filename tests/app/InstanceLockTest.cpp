#include "app/InstanceLock.h"

#include <gtest/gtest.h>

namespace corandel
{
namespace
{

using State = InstanceLock::State;

// flock locks belong to an open file, so two locks in one process stand in
// each other's way exactly as two processes do.
TEST (InstanceLock, OneHolderPerFolderAndNoneAcrossFolders)
{
    juce::TemporaryFile scratch ("locks");
    const auto mine = scratch.getFile().getChildFile ("support");
    const auto another = scratch.getFile().getChildFile ("another home's support");

    auto first = std::make_unique<InstanceLock> (mine);
    EXPECT_EQ (first->state(), State::held);
    EXPECT_EQ (InstanceLock (mine).state(), State::takenByAnother);
    EXPECT_EQ (InstanceLock (another).state(), State::held);

    first.reset();
    EXPECT_EQ (InstanceLock (mine).state(), State::held);
    scratch.getFile().deleteRecursively();
}

TEST (InstanceLock, AFolderThatCannotBeMadeLeavesTheProgramFreeToRun)
{
    juce::TemporaryFile scratch ("locks");
    ASSERT_TRUE (scratch.getFile().replaceWithText ("a file, not a folder"));
    EXPECT_EQ (InstanceLock (scratch.getFile().getChildFile ("support")).state(), State::unavailable);
}

} // namespace
} // namespace corandel
