/*
 * Drives the controller panel against a real router on simulated MIDI ports, with no window and no
 * running timer. Tests open ports, build the view with make(), call button callbacks directly and
 * send MIDI through hear(), then compare the view's texts and button states with the router's.
 * Router changes show after timerCallback(), while changed rows need deliver() or rebuild(). The
 * saving test also reads back the written map file and uses the rename watch to see that the
 * router's mutex was free.
 */
#include "control/RouterRig.h"
#include "look/LookAndFeel.h"
#include "support/RenameWatch.h"
#include "support/ViewTestSupport.h"
#include "ui/ControllerView.h"

namespace corandel::test
{
namespace
{
using ui::ControllerView;

// Five steps asked for (a note, a 14-bit fader, a CC, a second note, a hot-cue
// pad) among controls that are never asked for.
const juce::String kControls = mapWith (
    R"({"action": "deck.play", "deck": 1, "label": "PLAY", "midi": {"type": "note", "channel": 1, "number": 11}},
       {"action": "deck.play", "deck": 1, "shifted": true, "midi": {"type": "note", "channel": 1, "number": 71}},
       {"action": "ch.fader", "deck": 1, "midi": {"type": "cc14", "channel": 3, "msb": 20, "lsb": 52}},
       {"action": "ch.vu", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 2}},
       {"action": "unknown", "midi": {"type": "note", "channel": 1, "number": 90}},
       {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}},
       {"action": "ch.filter", "deck": 2, "midi": {"type": "cc", "channel": 2, "number": 23, "status_hex": "B1"}},
       {"action": "deck.pad.1", "deck": 1, "pad_mode": "roll", "midi": {"type": "note", "channel": 8, "number": 20}},
       {"action": "deck.pad.1", "deck": 1, "midi": {"type": "note", "channel": 8, "number": 0}},
       {"action": "deck.sync", "deck": 2, "midi": {"type": "note", "channel": 2, "number": 12}})");

// Adds the panel and its look to RouterRig, which brings the router, the ports and the message
// delivery. Tests open their ports before make() or call rebuild() afterwards, as rows are built
// from the ports open at that time.
class ControllerViewTest : public RouterRig
{
protected:
    void SetUp() override
    {
        RouterRig::SetUp();
        // Set before make(), so that the view's components find this look from the start.
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
    }

    void TearDown() override
    {
        // The view goes first: it holds a reference to the router and draws with lf.
        view.reset();
        // lf dies with the fixture, so the default must not go on pointing at it.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        RouterRig::TearDown();
    }

    ControllerView& make()
    {
        view = std::make_unique<ControllerView> (*router);
        // The bounds expected in the layout checks follow from this size: 440 less a margin of 16
        // on both sides leaves 408.
        view->setSize (440, 852);
        view->stopTimer(); // ticked by hand
        // juce::Time counts months from 0, so 11 is December. The fixed day lets
        // SavingTheCheckedMap compare the dated note word for word.
        view->today = [] { return juce::Time (2026, 11, 19, 12, 0); };
        return *view;
    }

    // A note on channel 1 that plays deck 1. Tests vary the number to get separate bindings, and
    // mostly look at how many there are.
    static Binding learned (int number)
    {
        Binding b;
        b.action = "deck.play";
        b.deck = 1;
        b.midi = { MidiKey::note, 1, number, -1 };
        return b;
    }

    // One message all the way to the screen: fed to the port, delivered, then shown by the tick.
    // Without the tick the buttons would still show the state before the message.
    void hear (const juce::MidiMessage& m, const juce::String& port = "RIG")
    {
        feed (m, port);
        deliver();
        view->timerCallback();
    }

    static juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        return items;
    }

    // The button's own flag, not whether it is on screen: isShowing() would be false here, as the
    // view has no window.
    bool shown (const juce::Button& b) const { return b.isVisible(); }

    look::LookAndFeel lf;
    std::unique_ptr<ControllerView> view;
};

// Four ports cover the combinations of map and learned controls: map alone, both, learned alone,
// neither. CHECK needs a map and FORGET needs learned controls, which is what the two bools of the
// table follow.
TEST_F (ControllerViewTest, RowsShowEachPortsMapAndLearnedControls)
{
    auto& spec = openPort (kControls, "SPEC");
    // A second map made from the same template by text replacement: the model becomes "Rig V" and
    // a status goes in before "controls". Its title therefore differs from the first map's, and
    // the picker can tell them apart.
    auto& verified = openPort (mapWith (R"({"action": "deck.play", "deck": 2, "midi": {"type": "note", "channel": 2, "number": 11}})")
                                   .replace ("\"Rig\"", "\"Rig V\"").replace ("\"controls\"", "\"status\": \"verified\", \"controls\""),
                               "VERIFIED");
    verified.learned = { learned (1), learned (2) };
    auto& bare = openPort (kControls, "LEARNED ONLY");
    // -1 stands for no map, so the controls of kControls no longer count and the line speaks of
    // the learned ones alone.
    bare.mapIndex = -1;
    bare.learned = { learned (3), learned (4), learned (5) };
    openPort (kControls, "NOTHING").mapIndex = -1;
    (void) spec;

    auto& v = make();
    ASSERT_EQ (v.rows.size(), 4u);
    struct Want { const char* name; const char* line; bool check, forget; juce::String selected; };
    const Want want[] {
        { "SPEC", "from the maker's MIDI chart: press CHECK", true, false, "Test Rig" },
        { "VERIFIED", "VERIFIED on a real unit   + 2 learned", true, true, "Test Rig V  (verified)" },
        { "LEARNED ONLY", "LEARNED: 3 controls", false, true, "no map (LEARN only)" },
        { "NOTHING", "no map: LEARN makes one", false, false, "no map (LEARN only)" },
    };
    // One list serves every row, since the choice of maps does not depend on the port.
    const auto items = ControllerView::pickerItems (router->maps);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& row = *v.rows[i];
        EXPECT_EQ (row.name, want[i].name);
        EXPECT_EQ (row.line, want[i].line) << want[i].name;
        EXPECT_EQ (row.check.isEnabled(), want[i].check) << want[i].name;
        EXPECT_EQ (row.forget.isEnabled(), want[i].forget) << want[i].name;
        EXPECT_EQ (row.map.getText(), want[i].selected) << want[i].name;
        EXPECT_EQ (itemsOf (row.map), items);
    }
    // the picker: "no map" first, then only the maps with controls, in the router's order
    EXPECT_EQ (items[0], "no map (LEARN only)");
    EXPECT_TRUE (items.contains ("Test Rig V  (verified)"));
    int charted = 0;
    // Counts the maps that have bindings; the picker holds one entry more, for "no map".
    for (const auto& m : router->maps)
        charted += m.bindings.empty() ? 0 : 1;
    EXPECT_EQ (items.size(), charted + 1);
    EXPECT_FALSE (items.contains ("Pioneer DJ DDJ-400")); // a map without a chart is not offered

    // layout: 72 px a row under the header, the controls 18 px below the row's top
    EXPECT_EQ (v.portsArea, juce::Rectangle<int> (16, 56, 408, 288));
    // In numbers, FORGET starts at x = 316 and y = 146. The picker ends at 16 + 228 = 244, CHECK
    // covers 252 to 312, and so the three do not overlap.
    EXPECT_EQ (v.rows[1]->forget.getBounds(), juce::Rectangle<int> (16 + 408 - 110 + 2, 56 + 72 + 18, 106, 24));
    EXPECT_EQ (v.rows[1]->check.getBounds(), juce::Rectangle<int> (16 + 408 - 174 + 2, 56 + 72 + 18, 60, 24));
    EXPECT_EQ (v.rows[1]->map.getBounds(), juce::Rectangle<int> (16, 56 + 72 + 18, 408 - 174 - 6, 24));
    // Four rows of 72 px end at 56 + 288 = 344, and the check area begins 8 px below.
    EXPECT_EQ (v.checkArea, juce::Rectangle<int> (16, 352, 408, 170));
    EXPECT_EQ (v.closeButton.getBounds(), juce::Rectangle<int> (360, 20, 64, 22));
    EXPECT_EQ (v.learnButton.getBounds(), juce::Rectangle<int> (208, 20, 70, 22));
    EXPECT_EQ (v.rows[0]->forget.getTooltip(), "FORGET LEARNED: this controller's learned controls go (Ctrl+Z brings them back)");
}

// The picker's and FORGET's own callbacks change the router at once and
// rebuild the rows only from the message loop: the row that called is still
// alive when its callback returns.
TEST_F (ControllerViewTest, MapPickAndForgetRebuildFromTheMessageLoop)
{
    auto& port = openPort (kControls, "RIG");
    port.learned = { learned (1), learned (2) };
    auto& v = make();
    // Kept as a bare pointer to compare with later: the same address after a callback shows that
    // the row was not replaced under it.
    auto* row = v.rows[0].get();

    // Combo box ids start at 1, because JUCE keeps 0 for "nothing selected". The synchronous
    // notification runs the view's callback before this call returns.
    row->map.setSelectedId (1, juce::sendNotificationSync);   // "no map (LEARN only)"
    EXPECT_EQ (port.mapIndex, -1);
    EXPECT_EQ (v.rows[0].get(), row);
    EXPECT_TRUE (row->check.isEnabled());   // until the rebuild
    deliver();
    ASSERT_EQ (v.rows.size(), 1u);
    EXPECT_FALSE (v.rows[0]->check.isEnabled());
    EXPECT_EQ (v.rows[0]->line, "LEARNED: 2 controls");

    // picking a verified title stores the title without its suffix
    const auto items = itemsOf (v.rows[0]->map);
    // Item ids are index + 1. A missing title gives -1 + 1 = 0 and "no map" is 1, so the assertion
    // below rules out both.
    const int rig = items.indexOf ("Test Rig") + 1;
    ASSERT_GT (rig, 1);
    v.rows[0]->map.setSelectedId (rig, juce::sendNotificationSync);
    deliver();
    // The index is looked up again in the router, so this checks which map the port ended up with,
    // not just the text in the box.
    EXPECT_EQ (router->maps[(size_t) port.mapIndex].title(), "Test Rig");
    EXPECT_TRUE (v.rows[0]->check.isEnabled());

    // FORGET with the main window's handler: it decides, the panel rebuilds
    juce::StringArray asked;
    // This handler only notes the name, so the two learned controls must still be there after the
    // click: with a handler set, the view forgets nothing itself.
    v.onForget = [&] (const juce::String& name) { asked.add (name); };
    // Taken afresh, as the deliver() calls above replaced the rows.
    row = v.rows[0].get();
    row->forget.onClick();
    EXPECT_EQ (asked, juce::StringArray ("RIG"));
    EXPECT_EQ (port.learned.size(), 2u);
    EXPECT_EQ (v.rows[0].get(), row);
    // and without one it forgets by itself
    v.onForget = nullptr;
    // No deliver() has run since the first click, so row is still alive here, though a rebuild is
    // already waiting.
    row->forget.onClick();
    EXPECT_TRUE (port.learned.empty());
    deliver();
    EXPECT_FALSE (v.rows[0]->forget.isEnabled());
    EXPECT_EQ (v.rows[0]->line, "from the maker's MIDI chart: press CHECK");

    // a panel gone before its rebuild is not touched
    v.rows[0]->forget.onClick();
    // The click above has left a rebuild waiting; deliver() then runs it with the panel gone, and
    // it must not reach into the dead view.
    view.reset();
    deliver();
}

// The same key has two meanings, decided by whether a CHECK is running. Both presses return true,
// so the key counts as used either way.
TEST_F (ControllerViewTest, EscStopsACheckFirstThenCloses)
{
    openPort (kControls, "RIG");
    auto& v = make();
    int closes = 0;
    v.onClose = [&] { ++closes; };
    bool wished = false;
    v.onLearn = [&] (bool on) { wished = on; };

    // Calls the callback directly, which needs no mouse event and takes effect at once.
    v.rows[0]->check.onClick();
    ASSERT_TRUE (router->checking.load());
    const juce::KeyPress esc (juce::KeyPress::escapeKey);
    EXPECT_TRUE (v.keyPressed (esc));
    EXPECT_FALSE (router->checking.load());
    EXPECT_EQ (closes, 0);
    EXPECT_TRUE (v.keyPressed (esc));
    EXPECT_EQ (closes, 1);
    // Escape with Shift is another key press and is left for others, as is a plain letter.
    EXPECT_FALSE (v.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (v.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (closes, 1);

    // LEARN asks for the opposite of its light, which follows the router
    v.learnButton.onClick();
    EXPECT_TRUE (wished);
    router->learning = true;
    v.timerCallback();
    EXPECT_TRUE (v.learnButton.getToggleState());
    v.learnButton.onClick();
    EXPECT_FALSE (wished);
    v.closeButton.onClick();
    EXPECT_EQ (closes, 2);
}

// Steps asked in turn, a mismatch and THIS ONE, a capture from another port,
// SKIP of the last step; the buttons follow on the next tick.
TEST_F (ControllerViewTest, CheckStepsAndTheirButtons)
{
    openPort (kControls, "RIG");
    openPort (kControls, "OTHER");
    auto& v = make();
    // Before the first CHECK a tick leaves all four buttons hidden and the text empty.
    v.timerCallback();
    EXPECT_FALSE (shown (v.thisOneButton) || shown (v.skipButton) || shown (v.stopButton) || shown (v.saveButton));
    EXPECT_TRUE (v.checkLines().isEmpty());

    // A leftover message from an earlier save must not stand under a new CHECK.
    v.status = "saved: earlier";
    v.rows[0]->check.onClick();
    EXPECT_EQ (v.status, "");
    // Ten controls leave five steps: the shifted PLAY, ch.vu, the unknown action, the roll pad and
    // deck.cue, which shares note 11 with PLAY, are not asked for.
    ASSERT_EQ (router->checkSteps.size(), 5u);
    v.timerCallback();
    EXPECT_TRUE (shown (v.thisOneButton) && shown (v.skipButton) && shown (v.stopButton));
    EXPECT_FALSE (v.thisOneButton.isEnabled() || shown (v.saveButton));
    EXPECT_EQ (v.checkLines(), juce::StringArray ({ "CHECK  1 / 5   on RIG", "Touch:  PLAY  (deck 1)",
                                                    "the chart says it sends note 11 ch 1" }));
    keepPicture (renderOffscreen (v), "controllers-check-running.png");

    // Note 11 on channel 1 is what the chart says for PLAY, so the CHECK moves on by itself.
    hear (noteOn (1, 11));
    EXPECT_EQ (v.checkLines()[0], "CHECK  2 / 5   on RIG");
    EXPECT_EQ (v.checkLines()[1], "Touch:  ch.fader  (deck 1)");
    EXPECT_EQ (v.checkLines()[2], "the chart says it sends CC 20/52 ch 3");
    // The step asks for CC 20/52, so CC 21 is held as a possible answer and the step stays where
    // it is until someone decides.
    hear (ccMessage (3, 21, 10));                 // the wrong control
    EXPECT_TRUE (v.thisOneButton.isEnabled());
    EXPECT_EQ (v.checkLines()[3], "it sent CC 21 ch 3 instead. If that was the control asked for, press THIS ONE.");
    keepPicture (renderOffscreen (v), "controllers-check-mismatch.png");
    // This is the note of a later step, but it comes from a port that is not being checked. The
    // held CC 21 must survive it.
    hear (noteOn (2, 12), "OTHER");               // another port plays on, answers nothing
    EXPECT_EQ (v.checkLines()[3], "it sent CC 21 ch 3 instead. If that was the control asked for, press THIS ONE.");
    // Takes the held CC 21 as the fader's real control, which counts as fixed and moves on to step
    // 3.
    v.thisOneButton.onClick();
    v.timerCallback();
    EXPECT_FALSE (v.thisOneButton.isEnabled());
    EXPECT_EQ (v.checkLines()[0], "CHECK  3 / 5   on RIG");
    v.thisOneButton.onClick();                    // no mismatch: nothing
    // checkIndex counts from 0, so 2 is the step shown as "3 / 5".
    EXPECT_EQ (router->checkIndex, 2);
    // Skips the filter. No tick is needed in between, as the next hear() brings one.
    v.skipButton.onClick();
    hear (noteOn (8, 0));                         // the hot-cue pad
    EXPECT_EQ (v.checkLines()[1], "Touch:  deck.sync  (deck 2)");
    v.skipButton.onClick();                       // the last one ends the CHECK
    v.timerCallback();
    EXPECT_FALSE (router->checking.load());
    EXPECT_FALSE (shown (v.thisOneButton) || shown (v.skipButton) || shown (v.stopButton));
    EXPECT_TRUE (shown (v.saveButton));
    // The five steps add up: PLAY and the pad answered, the fader fixed, the filter and SYNC
    // skipped.
    EXPECT_EQ (v.checkLines(), juce::StringArray ({ "CHECK done",
        "2 answered as the chart says, 1 fixed, 2 skipped.  Saved, it stays a spec map until nothing is skipped." }));
    v.skipButton.onClick();                       // after the end: nothing
    v.thisOneButton.onClick();
    // The index rests at the number of steps, and late clicks move it no further.
    EXPECT_EQ (router->checkIndex, 5);

    // STOP after one answer: the rest count as skipped
    v.rows[1]->check.onClick();
    hear (noteOn (1, 11), "OTHER");
    v.stopButton.onClick();
    v.timerCallback();
    // One answer out of five steps leaves 5 - 1 = 4 skipped.
    EXPECT_EQ (v.checkLines()[1], "1 answered as the chart says, 0 fixed, 4 skipped.  Saved, it stays a spec map until nothing is skipped.");
    EXPECT_TRUE (shown (v.saveButton));
}

// What SAVE THE CHECKED MAP writes, that the port uses it at once, that the
// MIDI thread could dispatch while the file was written, and each refusal.
TEST_F (ControllerViewTest, SavingTheCheckedMap)
{
    // named as the router matches ports to maps when it reads them again
    auto& port = openPort (kControls.replace ("\"Test\"", "\"Acme\"").replace ("\"Rig\"", "\"Mix 2\""), "Mix 2 MIDI");
    auto& v = make();
    // Called directly, as the button is hidden before a CHECK has been made.
    v.saveCheckedMap();
    EXPECT_EQ (v.status, "nothing was checked");

    // Answers all five steps: PLAY, the pad and SYNC as the chart says, the fader and the filter
    // with other controls. With nothing skipped the saved map may count as verified.
    v.rows[0]->check.onClick();
    hear (noteOn (1, 11), "Mix 2 MIDI");
    hear (noteOn (1, 40), "Mix 2 MIDI");          // the fader's place: a note
    v.thisOneButton.onClick();
    hear (ccMessage (2, 30, 5), "Mix 2 MIDI");    // the filter's place: another CC
    v.thisOneButton.onClick();
    hear (noteOn (8, 0), "Mix 2 MIDI");
    hear (noteOn (2, 12), "Mix 2 MIDI");
    v.timerCallback();
    ASSERT_FALSE (router->checking.load());

    // The counters are global to the test binary and may hold values from earlier tests.
    renamesSeen = 0;
    renamesUnderTheMutex = 0;
    // Watched just around the click, so that renames made elsewhere are not counted.
    watchedMutex = &router->mutex;
    v.saveButton.onClick();
    watchedMutex = nullptr;
    // One rename means the map file was put in place whole, once. None under the mutex means the
    // router was not held up while that happened.
    EXPECT_EQ (renamesSeen.load(), 1);
    EXPECT_EQ (renamesUnderTheMutex.load(), 0);

    // The file name comes from maker and model in lower case, with hyphens for the spaces: "Acme"
    // and "Mix 2" give acme-mix-2.
    EXPECT_EQ (v.status, "saved: acme-mix-2.tarnmap  (it is used from now on)");
    v.timerCallback();
    EXPECT_FALSE (shown (v.saveButton));
    EXPECT_EQ (v.checkLines().joinIntoString ("|"), "CHECK done|3 answered as the chart says, 2 fixed, 0 skipped.  "
                                                    "Saved, the map counts as VERIFIED.|" + v.status);
    keepPicture (renderOffscreen (v), "controllers-check-done.png");

    const auto file = Router::userFolder().getChildFile ("acme-mix-2.tarnmap");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    // With the CR LF pairs taken out no line feed may remain, so no line ends in a bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto json = juce::JSON::parse (text);
    EXPECT_EQ (json["status"].toString(), "verified");
    const auto* notes = json["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    EXPECT_EQ (notes->getLast().toString(),
               "CHECK 2026-12-19 on 'Mix 2 MIDI': 3 answered as written, 2 fixed, 0 skipped.");
    const auto& controls = *json["controls"].getArray();
    // Position 2 in kControls, counted from 0: the saved file keeps the order of the controls,
    // including those that were never asked for.
    const auto fader = controls[2]["midi"];
    EXPECT_EQ (fader["type"].toString(), "note");
    EXPECT_EQ ((int) fader["channel"], 1);
    EXPECT_EQ ((int) fader["number"], 40);
    // A note has a single number, so the two halves of the 14-bit CC must not stay behind beside
    // it.
    EXPECT_FALSE (fader.hasProperty ("msb") || fader.hasProperty ("lsb"));
    const auto filter = controls[6]["midi"];
    EXPECT_EQ (filter["type"].toString(), "cc");
    EXPECT_EQ ((int) filter["channel"], 2);
    EXPECT_EQ ((int) filter["number"], 30);
    // Dropped although the channel is still 2: the new entry is described by type, channel and
    // number alone.
    EXPECT_FALSE (filter.hasProperty ("status_hex"));
    EXPECT_EQ (controls[0]["midi"]["number"].toString(), "11");   // unchanged

    // the port plays the saved map now, and the rows say so
    ASSERT_GE (port.mapIndex, 0);
    // Read through the port's index again, which shows that the port moved to the saved map
    // without being reopened.
    EXPECT_EQ (router->maps[(size_t) port.mapIndex].status, "verified");
    EXPECT_EQ (v.rows[0]->line, "VERIFIED on a real unit");
}

// Three saves that must fail, each with its own message. They share one folder and router, so the
// first case clears away what it put there before the next begins.
TEST_F (ControllerViewTest, SaveRefusals)
{
    auto& port = openPort (kControls, "RIG");
    auto& v = make();

    // a file in the folder's place
    v.rows[0]->check.onClick();
    // Stopping at once skips all the steps but still leaves a finished CHECK, which is enough to
    // get past "nothing was checked".
    v.stopButton.onClick();
    Router::userFolder().getParentDirectory().createDirectory();
    // A plain file under the folder's name, so the folder cannot be made and no map can be written
    // into it.
    Router::userFolder().replaceWithText ("not a folder");
    v.saveCheckedMap();
    EXPECT_EQ (v.status, "can't write " + Router::userFolder().getChildFile ("test-rig.tarnmap").getFullPathName());
    v.timerCallback();
    // A failed save takes the button away too, not just a successful one.
    EXPECT_FALSE (shown (v.saveButton));
    Router::userFolder().deleteFile();

    // the map's document without "controls"
    v.rows[0]->check.onClick();
    v.stopButton.onClick();
    // Removed after the CHECK, which works from the steps already gathered; saving needs the
    // document itself.
    router->maps[(size_t) port.mapIndex].json.getDynamicObject()->removeProperty ("controls");
    v.saveCheckedMap();
    EXPECT_EQ (v.status, "the map has no controls");

    // the port went on another map since the CHECK began
    openPort (kControls, "OTHER");
    // The view was made before this port opened, so its row has to be added by hand.
    v.rebuild();
    v.rows[1]->check.onClick();
    v.stopButton.onClick();
    juce::String sb3;
    for (const auto& m : router->maps)
        if (m.model == "DDJ-SB3")
            sb3 = m.title();
    // Switched behind the finished CHECK: its answers belong to the old map and must not be
    // written into this one.
    router->chooseMap ("OTHER", sb3);
    v.saveCheckedMap();
    EXPECT_TRUE (v.status.startsWith ("not saved: OTHER uses another map")) << v.status;
    // None of the three refusals left a map file behind.
    EXPECT_FALSE (Router::userFolder().getChildFile ("test-rig.tarnmap").exists());
}

TEST_F (ControllerViewTest, Pictures)
{
    // Made with no port open, so the empty panel is drawn too.
    auto& v = make();
    v.timerCallback();
    keepPicture (renderOffscreen (v), "controllers-empty.png");
    EXPECT_TRUE (v.rows.empty());

    auto& port = openPort (kControls, "DDJ-SB3 MIDI 1");
    port.learned = { learned (1) };
    openBuiltIn ("DDJ-SB3", "Pioneer DDJ-SB3");
    // Both ports came after make(), and without this the picture would still show no rows.
    v.rebuild();
    keepPicture (renderOffscreen (v), "controllers-ports.png");
    EXPECT_EQ (v.rows.size(), 2u);
}

} // namespace
} // namespace corandel::test
