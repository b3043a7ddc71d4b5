/*
 * Tests LEARN from arming to storage: setLearnTarget names an action, the next note-on or control
 * change is captured instead of acting, and the binding is stored in the port's list and its file
 * once the queued work has run. The fixture records each onLearned call, whose before and after
 * lists are what undo and redo hand back to setLearned. Order matters throughout, because feed()
 * only queues a capture and deliver() lands it; until then the port still acts by its old
 * bindings. Later tests cover races with other threads, ports that have gone and a router
 * destroyed with work queued.
 */
#include "RouterRig.h"

#include <atomic>
#include <thread>

namespace corandel::test
{
namespace
{

// A map that plays deck 1 from note 11 and cues it from note 12, so a
// message that should not act is seen when it does.
const juce::String kPlayAndCue = mapWith (
    R"({"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}},
       {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 12}},
       {"action": "ch.fader", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 19}})");

// One onLearned report: the port's whole learned list on either side of a capture, enough to undo
// or redo it.
struct LearnedCall
{
    juce::String port;
    std::vector<Binding> before, after;
};

class LearnRig : public RouterRig
{
protected:
    void SetUp() override
    {
        RouterRig::SetUp();
        router->onLearned = [this] (const juce::String& port, const std::vector<Binding>& before,
                                    const std::vector<Binding>& after) {
            calls.push_back ({ port, before, after });
        };
    }

    // Arms LEARN, moves one control and delivers the capture.
    void learn (const juce::String& action, int deck, const juce::String& pad, const juce::MidiMessage& m,
                const juce::String& port = "RIG")
    {
        // Arming comes first, because feed() would otherwise let the message act. The port's list
        // changes in deliver(), not in feed().
        router->setLearnTarget (action, deck, pad);
        feed (m, port);
        deliver();
    }

    // Gives one "action@control" text per binding in list order, so the newest capture comes
    // first.
    std::vector<juce::String> learnedActions (const Router::Port& port) const
    {
        std::vector<juce::String> out;
        for (const auto& b : port.learned)
            out.push_back (b.action + "@" + b.midi.describe());
        return out;
    }

    std::vector<LearnedCall> calls;
};

} // namespace

// Checks that a single captured message is enough to choose the key, the encoding and the report
// shown to the user.
TEST_F (LearnRig, CapturesBecomeLearnedControls)
{
    struct Row
    {
        const char* what;
        juce::String action;
        int deck;
        juce::String pad;
        juce::MidiMessage message;
        MidiKey key;
        int encoding;
        juce::String report;
    };
    // For jog and browse actions the encoding is guessed from the first value. Values near 64 mean
    // relative64: 54 and 74, ten steps to either side, still count, while 53 falls outside and
    // becomes relative2c, as do 1 and 127. Other actions stay absolute, so a fader first seen at
    // 65 is not taken for a relative control; a jog captured from a note is absolute too.
    const std::vector<Row> rows {
        { "jog from 65", "deck.jog_scratch", 1, {}, ccMessage (1, 33, 65), { MidiKey::cc, 1, 33, -1 },
          Binding::relative64, "deck.jog_scratch = CC 33 ch 1" },
        { "jog from 1", "deck.jog_scratch", 2, {}, ccMessage (2, 34, 1), { MidiKey::cc, 2, 34, -1 },
          Binding::relative2c, "deck.jog_scratch = CC 34 ch 2" },
        { "jog from 127", "deck.jog_bend", 2, {}, ccMessage (2, 35, 127), { MidiKey::cc, 2, 35, -1 },
          Binding::relative2c, "deck.jog_bend = CC 35 ch 2" },
        { "jog from 54", "deck.jog_bend", 1, {}, ccMessage (1, 36, 54), { MidiKey::cc, 1, 36, -1 },
          Binding::relative64, "deck.jog_bend = CC 36 ch 1" },
        { "jog from 74", "deck.jog_scratch", 1, {}, ccMessage (1, 37, 74), { MidiKey::cc, 1, 37, -1 },
          Binding::relative64, "deck.jog_scratch = CC 37 ch 1" },
        { "jog from 53", "deck.jog_scratch", 1, {}, ccMessage (1, 38, 53), { MidiKey::cc, 1, 38, -1 },
          Binding::relative2c, "deck.jog_scratch = CC 38 ch 1" },
        { "browse from 63", "browse.turn", 0, {}, ccMessage (16, 39, 63), { MidiKey::cc, 16, 39, -1 },
          Binding::relative64, "browse.turn = CC 39 ch 16" },
        { "jog from a note", "deck.jog_scratch", 1, {}, noteOn (1, 40), { MidiKey::note, 1, 40, -1 },
          Binding::absolute, "deck.jog_scratch = note 40 ch 1" },
        { "fader from 65", "ch.fader", 3, {}, ccMessage (3, 41, 65), { MidiKey::cc, 3, 41, -1 },
          Binding::absolute, "ch.fader = CC 41 ch 3" },
        { "play", "deck.play", 1, {}, noteOn (1, 11), { MidiKey::note, 1, 11, -1 },
          Binding::absolute, "deck.play = note 11 ch 1" },
        { "a roll pad", "deck.pad.2", 4, "roll", noteOn (8, 42), { MidiKey::note, 8, 42, -1 },
          Binding::absolute, "deck.pad.2 = note 42 ch 8" },
    };

    auto& port = openPort (kPlayAndCue);
    for (const auto& row : rows)
    {
        learn (row.action, row.deck, row.pad, row.message);
        EXPECT_FALSE (router->learning.load()) << row.what;
        ASSERT_FALSE (port.learned.empty()) << row.what;

        // New captures go to the front, so this is the binding of the current row although the
        // list keeps growing.
        const auto& b = port.learned.front();
        EXPECT_EQ (b.action, row.action) << row.what;
        EXPECT_EQ (b.deck, row.deck) << row.what;
        EXPECT_EQ (b.padMode, row.pad) << row.what;
        EXPECT_EQ (b.midi, row.key) << row.what;
        EXPECT_EQ (b.encoding, row.encoding) << row.what;
        EXPECT_EQ (b.control, -1) << row.what;
        // What a capture cannot know, such as a label or a light, must stay at its default.
        EXPECT_TRUE (b.label.isEmpty() && b.mode == 0 && ! b.shifted && ! b.output && ! b.hasLed) << row.what;

        EXPECT_EQ (posted(), (std::vector<UiEvent> { { Router::Ui::learned, row.deck, 0, row.report } })) << row.what;
        ASSERT_FALSE (calls.empty()) << row.what;
        EXPECT_EQ (calls.back().port, "RIG");
        // Compared with the port's list rather than with the row's position, because
        // deck.jog_scratch on deck 1 is learned four times and keeps one control at a time.
        EXPECT_EQ (calls.back().after.size(), port.learned.size()) << row.what;
        // The file follows every capture.
        EXPECT_EQ (Router::loadLearned ("RIG").size(), port.learned.size()) << row.what;
    }
    EXPECT_EQ (calls.size(), rows.size());
    // Nothing captured acted, though note 11 is mapped and later rows hit learned controls.
    EXPECT_TRUE (sent().empty());
}

// Uniqueness runs both ways: storing a binding removes an older one with the same target and an
// older one with the same control. A target is the action, the deck and the pad mode together.
TEST_F (LearnRig, ATargetKeepsOneControlAndAControlOneTargetMostRecentFirst)
{
    auto& port = openPort (kPlayAndCue);
    learn ("deck.play", 1, {}, noteOn (1, 20));
    learn ("deck.cue", 1, {}, noteOn (1, 21));
    learn ("deck.sync", 1, {}, noteOn (1, 22));
    EXPECT_EQ (learnedActions (port), (std::vector<juce::String> {
                   "deck.sync@note 22 ch 1", "deck.cue@note 21 ch 1", "deck.play@note 20 ch 1" }));

    // The same target from another control: the older binding goes.
    learn ("deck.play", 1, {}, noteOn (1, 23));
    EXPECT_EQ (learnedActions (port), (std::vector<juce::String> {
                   "deck.play@note 23 ch 1", "deck.sync@note 22 ch 1", "deck.cue@note 21 ch 1" }));

    // The same control for another target: its older binding goes.
    learn ("deck.tap", 2, {}, noteOn (1, 21));
    EXPECT_EQ (learnedActions (port), (std::vector<juce::String> {
                   "deck.tap@note 21 ch 1", "deck.play@note 23 ch 1", "deck.sync@note 22 ch 1" }));

    // Another deck or pad mode is another target.
    learn ("deck.play", 2, {}, noteOn (1, 24));
    learn ("deck.pad.1", 1, "loop", noteOn (1, 25));
    learn ("deck.pad.1", 1, "roll", noteOn (1, 26));
    // The three bindings from before plus three new targets on unused notes, with none displaced.
    EXPECT_EQ (port.learned.size(), 6u);

    EXPECT_EQ (calls.size(), 8u);
    // The fourth learn moved deck.play from note 20 to note 23: three bindings before it, and the
    // new one in front after it.
    EXPECT_EQ (calls[3].before.size(), 3u);
    EXPECT_EQ (calls[3].after.front().midi.number, 23);
}

TEST_F (LearnRig, OneCaptureDisarmsTheCapturedMessageDoesNotActItsNoteOffDoes)
{
    openPort (kPlayAndCue);
    router->setLearnTarget ("deck.sync", 2, {});
    feed (noteOn (1, 12));              // captured, so no cuePress
    feed (juce::MidiMessage::noteOff (1, 12)); // dispatched as usual: the map's cue release
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::cueRelease, 0 } }));
    EXPECT_FALSE (router->learning.load());

    // The next message acts: through the map, and once stored through the learned binding.
    feed (noteOn (1, 11));
    // The capture is still queued here, and LEARN is already disarmed, so the map alone decides.
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::playPause, 0 } }));
    deliver();
    feed (noteOn (1, 12));
    // The learned sync for deck 2 hides the map's cue on the same note; with both acting, a
    // cuePress would appear as well.
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::syncOn, 1 } }));

    // Note-offs and pitch bend are never captured.
    router->setLearnTarget ("deck.play", 3, {});
    // Three messages that must leave LEARN armed. The last is a note-on with velocity 0, which
    // decodes as a release.
    feed (juce::MidiMessage::noteOff (1, 50));
    feed (juce::MidiMessage::pitchWheel (1, 9000));
    feed (noteOn (1, 12, 0));
    deliver();
    EXPECT_TRUE (router->learning.load());
    // Still the one binding stored earlier in this test.
    EXPECT_EQ (router->openPorts.front()->learned.size(), 1u);
}

TEST_F (LearnRig, StopLearningLeavesTheNextControlToAct)
{
    auto& port = openPort (kPlayAndCue);
    router->setLearnTarget ("deck.sync", 1, {});
    router->stopLearning();
    feed (noteOn (1, 11));
    deliver();
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::playPause, 0 } }));
    EXPECT_TRUE (port.learned.empty());
    EXPECT_TRUE (calls.empty());
    // Nothing was captured, so not even an empty file may appear.
    EXPECT_FALSE (Router::learnedFile ("RIG").exists());
}

// Two threads send one note each while LEARN is armed, and exactly one of them may take the
// capture. Which one wins differs between rounds, so the checks count instead of naming a note.
TEST_F (LearnRig, ExactlyOneOfRacingMessagesIsCapturedAndALateOneActs)
{
    auto& port = openPort (kPlayAndCue);
    for (int round = 0; round < 200; ++round)
    {
        router->setLearnTarget ("deck.tap", 1, {});
        std::atomic<bool> go { false };
        auto one = [&] (int number) {
            // Both threads spin on the flag, so that they send as close together as possible and
            // not in the order they were started.
            while (! go.load())
            {
            }
            feed (noteOn (1, number));
        };
        std::thread a (one, 11), b (one, 12);
        // Every other round stopLearning races the two messages as well.
        go = true;
        if (round % 2 == 1)
            router->stopLearning();
        // The threads must end before anything is counted, and before go, which they hold by
        // reference, leaves scope.
        a.join();
        b.join();
        deliver();

        // Each mapped note sends one command when it acts, play for 11 and cue for 12, so commands
        // plus captures must come to 2. In even rounds the split is 1 and 1; in odd rounds
        // stopLearning may win, leaving 2 and 0.
        const auto acted = sent();
        const auto captured = calls.size();
        calls.clear();
        ASSERT_LE (captured, 1u) << round;
        // Each message either was captured or acted, never both, never neither.
        ASSERT_EQ (acted.size() + captured, 2u) << round;
        if (round % 2 == 0)
            ASSERT_EQ (captured, 1u) << round;
        // Removes the deck.tap just stored, so that in the next round notes 11 and 12 act through
        // the map again.
        router->forgetLearned ("RIG");
        posted();
    }
    EXPECT_TRUE (port.learned.empty());
}

// LEARN captures from any input, but the port is looked up when the capture lands. GONE is not
// open then, so the user gets a message and no file is made.
TEST_F (LearnRig, AControlFromAPortGoneBeforeTheCaptureLandsStoresNothing)
{
    auto& port = openPort (kPlayAndCue);
    router->setLearnTarget ("deck.play", 1, {});
    feed (noteOn (1, 30), "GONE");
    deliver();
    EXPECT_TRUE (port.learned.empty());
    EXPECT_TRUE (calls.empty());
    EXPECT_FALSE (Router::learnedFile ("GONE").exists());
    EXPECT_EQ (posted(), (std::vector<UiEvent> {
                             { Router::Ui::message, 0, 0, "LEARN: nothing stored, GONE is no longer connected" } }));
}

TEST_F (LearnRig, UndoAndRedoOfALearnThroughSetLearned)
{
    auto& port = openPort (kPlayAndCue);
    learn ("deck.play", 1, {}, noteOn (1, 20));
    learn ("deck.cue", 1, {}, noteOn (1, 21));
    ASSERT_EQ (calls.size(), 2u);
    // A copy, because another capture would grow calls and could move its elements.
    const auto step = calls.back();
    EXPECT_EQ (step.before.size(), 1u);
    EXPECT_EQ (step.after.size(), 2u);

    router->setLearned (step.port, step.before);          // undo
    EXPECT_EQ (learnedActions (port), (std::vector<juce::String> { "deck.play@note 20 ch 1" }));
    EXPECT_EQ (Router::loadLearned ("RIG").size(), 1u);
    feed (noteOn (1, 21));
    // Note 21 is not in the map, so once the binding is undone it does nothing at all.
    EXPECT_TRUE (sent().empty());

    router->setLearned (step.port, step.after);           // redo
    EXPECT_EQ (learnedActions (port), (std::vector<juce::String> { "deck.cue@note 21 ch 1", "deck.play@note 20 ch 1" }));
    EXPECT_EQ (Router::loadLearned ("RIG").size(), 2u);
    feed (noteOn (1, 21));
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::cuePress, 0 } }));
}

// Queues three pieces of work, one capture and two messages of the port under check, and destroys
// the router before they run.
TEST_F (LearnRig, ARouterGoneWithCapturesStillQueuedIsNeverTouched)
{
    openPort (kPlayAndCue);
    router->setLearnTarget ("deck.play", 1, {});
    feed (noteOn (1, 20));
    router->startCheck ("RIG");
    ASSERT_TRUE (router->checking.load());
    feed (noteOn (1, 11));
    feed (noteOn (1, 13));

    router.reset();
    deliver(); // the three continuations find the alive flag cleared
    EXPECT_TRUE (calls.empty());
    EXPECT_TRUE (events.empty());
}

} // namespace corandel::test
