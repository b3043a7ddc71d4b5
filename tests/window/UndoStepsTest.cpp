/*
 * Tests undo in two layers: first Step and History directly on a juce::UndoManager, then the same
 * history behind a main window whose decks run in the fixture's engine. In the window tests a
 * command is sent with engine.send() and shows in status() once block() has run. Cue moves are
 * noticed only when watchCues() is called after that, so the order is send, block, watch. Taking a
 * step back sends commands too, which is why block() follows takeBack() before a status is read.
 * Refusals are checked twice, by their text and by the step names that must still be listed.
 */
#include "DeckLoadFixture.h"

#include "control/Router.h"

namespace corandel
{
namespace
{

using test::DeckLoadTest;

// UndoManager runs perform() as soon as an action is handed over, but by then the edit has already
// been made. The first call therefore only clears skipFirst, and the redo function runs from the
// second call on.
TEST (UndoStep, FirstPerformIsSkippedThenRedoAndUndoRun)
{
    int undos = 0, redos = 0;
    Step step ([&] { ++undos; }, [&] { ++redos; });
    EXPECT_TRUE (step.perform());
    EXPECT_EQ (redos, 0);
    EXPECT_FALSE (step.skipFirst);
    EXPECT_TRUE (step.undo());
    EXPECT_TRUE (step.perform());
    EXPECT_EQ (undos, 1);
    EXPECT_EQ (redos, 1);
    // The size decides how many steps fit: a manager limited to 30000 units holds 3000 steps of
    // 10.
    EXPECT_EQ (step.getSizeInUnits(), 10);

    Step empty ({}, {});   // unset functions are skipped
    // Cleared by hand, or perform() would stop at the first-call skip and never reach the unset
    // function.
    empty.skipFirst = false;
    EXPECT_TRUE (empty.perform() && empty.undo());
}

TEST (UndoStep, HistoryTrimsToTheNewest3000Steps)
{
    // The second argument is the least number of transactions to keep; at 30 it has no say here,
    // since 30000 units leave room for 3000.
    juce::UndoManager manager { 30000, 30 };
    History history { manager };
    int value = 0;
    for (int i = 0; i < 10000; ++i)
        history.add ("edit " + juce::String (i), std::make_unique<Step> ([&value] { --value; }, [&value] { ++value; }));
    const auto names = manager.getUndoDescriptions();
    // Descriptions run from newest to oldest. Of steps 0 to 9999 the last 3000 remain, so the list
    // goes from 9999 down to 7000.
    ASSERT_EQ (names.size(), 3000);
    EXPECT_EQ (names[0], "edit 9999");
    EXPECT_EQ (names[2999], "edit 7000");
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE (history.undo().done);
    // Adding never ran the increments, because each first perform is skipped. The value therefore
    // starts at 0 and 3000 undos bring it to -3000.
    EXPECT_EQ (value, -3000);
    EXPECT_EQ (history.undo().text, "nothing to take back");
}

TEST (UndoStep, ARefusedStepKeepsTheWholeHistory)
{
    juce::UndoManager manager { 30000, 30 };
    History history { manager };
    bool blocked = false;
    int undone = 0;
    history.add ("first", std::make_unique<Step> ([&] { ++undone; }, [] {}));
    auto second = std::make_unique<Step> ([&] { ++undone; }, [] {});
    // The argument is true for an undo and false for a redo. An empty string lets the step run,
    // and any other text stops it and becomes the message.
    second->refusal = [&] (bool undoing) { return blocked ? juce::String (undoing ? "not now" : "not again") : juce::String(); };
    history.add ("second", std::move (second));

    blocked = true;
    EXPECT_EQ (history.undo().text, "not now");
    EXPECT_EQ (undone, 0);
    // UndoManager clears its whole history when an action's undo fails. Both names still being
    // here shows that a refusal does not end that way.
    EXPECT_EQ (manager.getUndoDescriptions(), juce::StringArray ("second", "first"));

    blocked = false;
    EXPECT_EQ (history.undo().text, "back: second");
    blocked = true;
    const auto refused = history.redo();
    EXPECT_FALSE (refused.done);
    EXPECT_EQ (refused.text, "not again");
    EXPECT_EQ (manager.getRedoDescriptions(), juce::StringArray ("second"));
    // The refused redo left "second" redoable and "first" undoable, so undo can carry on
    // downwards. Each step has then been undone once, which makes 2.
    EXPECT_EQ (history.undo().text, "back: first");
    EXPECT_EQ (undone, 2);
    EXPECT_EQ (history.redo().text, "");   // a redo that ran says nothing

    // a step whose undo reports an edit of its own stays one step
    history.add ("outer", std::make_unique<Step> ([&] { history.add ("inner", std::make_unique<Step> (nullptr, nullptr)); },
                                                  nullptr));
    history.undo();
    // If "inner" were recorded while "outer" is being undone, the new transaction would throw away
    // the redo list and "outer" with it.
    EXPECT_EQ (manager.getRedoDescriptions(), juce::StringArray ("outer"));
    EXPECT_EQ (manager.getUndoDescriptions(), juce::StringArray ("first"));
}

TEST_F (DeckLoadTest, EachEditIsOneNamedStep)
{
    int undone = 0;
    main->editStep ("colour RED", [&] { ++undone; }, {});
    main->editStep ("crate NIGHT", [&] { ++undone; }, {});
    EXPECT_EQ (steps(), juce::StringArray ("crate NIGHT", "colour RED"));
    // Each edit opens a transaction of its own. Sharing one would make a single undo take back
    // both.
    EXPECT_EQ (main->undoManager.getNumActionsInCurrentTransaction(), 1);

    main->takeBack();
    EXPECT_EQ (main->statusText(), "back: crate NIGHT");
    EXPECT_EQ (undone, 1);
    main->takeBack();
    main->say ("kept");
    main->takeBack();
    EXPECT_EQ (main->statusText(), "nothing to take back");
    EXPECT_EQ (undone, 2);
}

TEST_F (DeckLoadTest, ACrateRemovedAtThreeOfFiveComesBackBetweenTheSameNeighbours)
{
    for (auto name : { "A", "B", "C", "D", "E" })
        library.crates.push_back ({ name, {} });
    // Joins the crate names in list order, so a wrong position shows as plainly as a missing
    // crate.
    auto names = [this] {
        juce::StringArray list;
        for (auto& crate : library.crates)
            list.add (crate.name);
        return list.joinIntoString ("");
    };

    main->browser.onRemoveCrate (3);
    EXPECT_EQ (names(), "ABCE");
    EXPECT_EQ (main->statusText(), "CRATE D REMOVED. UNDO BRINGS IT BACK");
    EXPECT_EQ (steps(), juce::StringArray ("crate D"));
    main->takeBack();
    EXPECT_EQ (names(), "ABCDE");
    main->applyAgain();
    EXPECT_EQ (names(), "ABCE");

    main->say ("kept");
    // Four crates are left, so 7 and -1 are both outside the list. Neither may add a step or
    // replace the status text.
    main->crateRemoved (7);
    main->crateRemoved (-1);
    EXPECT_EQ (steps().size(), 1);
    EXPECT_EQ (main->statusText(), "kept");

    // a list that became shorter takes the crate back at its end
    main->takeBack();
    // The undo gave ABCDE again. Dropping the first three leaves D at 0 and E at 1, so the step's
    // index 3 no longer exists.
    library.crates.erase (library.crates.begin(), library.crates.begin() + 3);
    main->applyAgain();
    EXPECT_EQ (names(), "DE");   // removing "index 3" again is refused, nothing else goes
    EXPECT_TRUE (main->undoManager.canRedo());
    EXPECT_TRUE (main->statusText().contains ("crate D")) << main->statusText();
}

class CueWatchTest : public DeckLoadTest
{
protected:
    // The first watchCues() after the load takes the track's own cue as the starting point, so
    // later calls report only moves made by the test.
    CueWatchTest()
    {
        loadNow (a, 0);
        main->watchCues();
    }

    void moveCue (double to)
    {
        engine.send (Command::make (Cmd::cueSet, 0, to));
        block();
    }
};

TEST_F (CueWatchTest, SmallMovesAddUpFromTheLastAcceptedCue)
{
    // The offsets are measured from start, not from each other. Moves of 0.00006, 0.00003 and
    // 0.00003 would each be too small if every tick took the new cue as its base; measured from
    // the last accepted cue, the third reaches 0.00012 and counts.
    const double start = status (0).cue.load();
    moveCue (start + 0.00006);
    main->watchCues();
    moveCue (start + 0.00009);
    main->watchCues();
    EXPECT_TRUE (steps().isEmpty());
    moveCue (start + 0.00012);
    main->watchCues();
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));
    main->takeBack();
    block();
    EXPECT_NEAR (status (0).cue.load(), start, 1e-9);
}

TEST_F (CueWatchTest, TwoMovesBetweenTicksMakeOneStepAndUndoMakesNone)
{
    moveCue (1.0);
    moveCue (2.0);
    // The cue is sampled only here, so 1.0 is never seen and the step leads from 0.0 straight to
    // 2.0.
    main->watchCues();
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));
    main->takeBack();
    block();
    EXPECT_NEAR (status (0).cue.load(), 0.0, 1e-9);
    // The undo moved the cue as well. Were that taken for an edit, a tick would add a step and the
    // redo would be lost.
    for (int i = 0; i < 3; ++i)
        main->watchCues();
    EXPECT_TRUE (steps().isEmpty());
    main->applyAgain();
    block();
    main->watchCues();
    EXPECT_NEAR (status (0).cue.load(), 2.0, 1e-9);
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));
}

TEST_F (CueWatchTest, ANewTrackOrGridMakesNoStepAndStalesTheOldOne)
{
    moveCue (1.0);
    main->watchCues();
    loadNow (b, 1);            // another deck: nothing for deck 1
    main->watchCues();
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));
    status (2).cue.store (4.0);   // an empty deck never makes a step
    main->watchCues();
    // A second, different value, so the deck would be caught even if the first one had merely been
    // taken as a base.
    status (2).cue.store (5.0);
    main->watchCues();
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));

    engine.send (Command::make (Cmd::gridShift, 0, 0.01));
    block();
    moveCue (1.5);
    main->watchCues();         // the grid moved: the new cue is taken as it is
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));

    main->takeBack();
    EXPECT_EQ (main->statusText(), "cue 1 is not taken back: the deck's track or grid has changed since");
    EXPECT_EQ (steps(), juce::StringArray ("cue 1"));
    block();
    EXPECT_NEAR (status (0).cue.load(), 1.5, 1e-9);
}

TEST_F (DeckLoadTest, AHotCueIsGivenBackOnlyToItsOwnTrack)
{
    TrackMemory memory;
    // Slots count from 0 while step names count from 1, so slot 4 is "hot cue 5".
    memory.hot[4] = 2.0;
    loadNow (a, 0, memory);
    engine.send (Command::make (Cmd::hotCueClear, 0, 0, 4));
    block();
    // The old position travels with the call because the clear has already run by then; -1 marks a
    // slot without a cue.
    main->decks[0]->onHotCueCleared (4, 2.0);
    EXPECT_EQ (steps(), juce::StringArray ("hot cue 5"));
    main->takeBack();
    block();
    EXPECT_NEAR (status (0).hot[4].load(), 2.0, 1e-9);
    main->applyAgain();
    block();
    EXPECT_EQ (status (0).hot[4].load(), -1.0);

    engine.load (0, trackFor (b), {});   // the deck changes its track outside the history
    block();
    main->takeBack();
    EXPECT_EQ (main->statusText(), "hot cue 5: deck 1 holds another track now, so it stays as it is");
    block();
    EXPECT_EQ (status (0).hot[4].load(), -1.0);
    EXPECT_EQ (steps(), juce::StringArray ("hot cue 5"));
}

TEST_F (DeckLoadTest, ALoadUnderAnAudibleDeckIsNotUndone)
{
    loadNow (a, 0);
    loadNow (b, 0);
    engine.send (Command::make (Cmd::play, 0));
    block();
    main->takeBack();
    EXPECT_EQ (main->statusText(), "deck 1 is playing: stop it first to load another track there");
    // Only the second load is a step: the first one went onto an empty deck.
    EXPECT_EQ (steps(), juce::StringArray ("deck 1"));
    EXPECT_EQ (loads.size(), 2u);
    engine.send (Command::make (Cmd::pause, 0));
    block (40);
    main->takeBack();
    EXPECT_EQ (main->statusText(), "back: deck 1");
    EXPECT_EQ (loads.size(), 3u);
}

TEST_F (DeckLoadTest, LearnedControlsComeBackWithUndo)
{
    Binding binding;
    binding.action = "deck.play";
    binding.deck = 1;
    auto& port = addPort ("PAD 1");
    port.learned = { binding };

    main->controllers.onForget ("PAD 1");
    EXPECT_TRUE (port.learned.empty());
    EXPECT_EQ (main->statusText(), "PAD 1: LEARNED CONTROLS FORGOTTEN. UNDO BRINGS THEM BACK");
    main->takeBack();
    ASSERT_EQ (port.learned.size(), 1u);
    // Asked by port name and not through the open port, so undo has to restore both copies.
    EXPECT_EQ (Router::loadLearned ("PAD 1").size(), 1u);

    // The arguments are the bindings before and after learning. Undo goes back to the empty list
    // and redo to the pair.
    router.onLearned ("PAD 1", {}, { binding, binding });
    port.learned = { binding, binding };
    main->takeBack();
    EXPECT_TRUE (port.learned.empty());
    main->applyAgain();
    EXPECT_EQ (port.learned.size(), 2u);

    main->controllers.onForget ("NOT OPEN");   // an empty forget is still a step; its undo does nothing
    EXPECT_EQ (steps()[0], "forget NOT OPEN");
    main->takeBack();
    EXPECT_EQ (main->statusText(), "back: forget NOT OPEN");
}

} // namespace
} // namespace corandel
