/*
 * Works a DeckView through its handlers, its button states and real X11 input, and checks what
 * comes out: commands in the engine's queue, mixer fields, the router's pad mode and callbacks. A
 * test writes the deck's status by hand, acts on a control and then calls sent(), which takes the
 * commands gathered so far, so a step that isn't drained shows up in the next comparison. The
 * modifier keys and the default look are global JUCE state, which the fixture puts back after each
 * test.
 */
#include "look/LookAndFeel.h"
#include "look/SkinFixture.h"
#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "ui/DeckView.h"
#include "ui/Learnable.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace juce
{
// The Linux message loop's own pump (no modal loops in the JUCE library).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using namespace corandel;
using ui::DeckView;

struct Sent
{
    Cmd kind;
    double value;
    int index;
};

// Kind and index must be equal; the value may differ by less than 1e-9, which absorbs rounding in
// sums such as 0.02 + 0.0667 * 0.5.
bool operator== (const Sent& a, const Sent& b)
{
    return a.kind == b.kind && std::abs (a.value - b.value) < 1e-9 && a.index == b.index;
}

// GoogleTest picks this up to print a failed comparison in readable form instead of raw bytes.
std::ostream& operator<< (std::ostream& o, const Sent& s)
{
    return o << "{kind " << (int) s.kind << ", value " << s.value << ", index " << s.index << "}";
}

class DeckViewTest : public look::test::GuiSkinTest
{
protected:
    DeckViewTest()
    {
        test::quietXErrors();   // the sync menu opens a desktop window
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        view = std::make_unique<DeckView> (engine, router, kDeck);
        view->setSize (720, 560);
    }

    ~DeckViewTest() override
    {
        // Menus are closed and the closing is pumped through while the panel still exists, because
        // a menu's result is delivered later by the message loop.
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        view.reset();
        juce::ModifierKeys::currentModifiers = {};
        // JUCE doesn't own the default look, so it is unset before the lf member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // What the panel sent since the last call, every command on this deck.
    std::vector<Sent> sent()
    {
        std::vector<Sent> out;
        for (const auto& c : test::takeCommands (engine))
        {
            // A command for another deck fails the test but stays in the list, so the comparison
            // that follows still shows it.
            EXPECT_EQ (c.deck, kDeck);
            out.push_back ({ c.kind, c.value, c.index });
        }
        return out;
    }

    // Setting the state fires the button's state-change handler, not onClick. CUE, NUDGE and the
    // pads act on both edges, so they are tested this way.
    static void press (juce::Button& b) { b.setState (juce::Button::buttonDown); }
    static void release (juce::Button& b) { b.setState (juce::Button::buttonNormal); }

    static void pump (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            // With true the call returns at once when no message waits, so this inner loop empties
            // the queue and the sleep then gives timers time to come due.
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (5);
        }
    }

    DeckStatus& status() { return engine.decks[kDeck].status; }

    // The second deck, counted from zero. A panel that wrongly used deck 0 would fail the deck
    // check in sent().
    static constexpr int kDeck = 1;
    look::LookAndFeel lf;
    Engine engine;
    Router router { engine };
    std::unique_ptr<DeckView> view;
};

using Shift = juce::ModifierKeys;

// Each control, worked as the user works it, and the command it hands to
// the engine's queue (or the field it writes).
TEST_F (DeckViewTest, ControlTable)
{
    auto& v = *view;
    // set prepares the status or the keys, act works the control, and both run only when the loop
    // reaches the row. They hold references to the panel's buttons, so the panel must outlive the
    // table.
    struct Row
    {
        const char* what;
        std::function<void()> set, act;
        std::vector<Sent> want;
    };
    // Calls the handler directly, without a change of button state; a button with no onClick set
    // would throw here.
    const auto click = [] (juce::Button& b) { return [&b] { b.onClick(); }; };
    // SYNC and MASTER look at the modifiers of the click, so they are entered through clicked()
    // with none held.
    const auto clickWith = [] (ui::ModifierButton& b) { return [&b] { b.clicked ({}); }; };
    const auto hold = [] (juce::Button& b) { return [&b] { press (b); release (b); }; };
    const auto nothing = [] {};
    // The tempo command has the opposite sign to the slider: 1.0 at the top sends -1, and -0.25
    // sends 0.25. The range button steps from the range in the status, 0.06 to 0.08 and 0.08 to
    // 0.16, and wraps from 0.5 back to 0.06. The switches send the reverse of the status they
    // find. Shift changes only the press of CUE: it sends toStart, while the release still sends
    // cueRelease.
    const Row rows[] = {
        { "TEMPO top", nothing, [&] { v.tempo.setValue (1.0, juce::sendNotificationSync); }, { { Cmd::tempo, -1, 0 } } },
        { "TEMPO down", nothing, [&] { v.tempo.setValue (-0.25, juce::sendNotificationSync); }, { { Cmd::tempo, 0.25, 0 } } },
        { "range 8 %", [&] { status().tempoRange = 0.08; }, click (v.range), { { Cmd::tempoRange, 0.16, 0 } } },
        { "range 50 %", [&] { status().tempoRange = 0.5; }, click (v.range), { { Cmd::tempoRange, 0.06, 0 } } },
        { "range 6 %", [&] { status().tempoRange = 0.06; }, click (v.range), { { Cmd::tempoRange, 0.08, 0 } } },
        { "SYNC off", [&] { status().sync = false; }, clickWith (v.sync), { { Cmd::syncOn, 0, 0 } } },
        { "SYNC on", [&] { status().sync = true; }, clickWith (v.sync), { { Cmd::syncOff, 0, 0 } } },
        { "MASTER", nothing, clickWith (v.master), { { Cmd::master, 0, 0 } } },
        { "CUE", nothing, hold (v.cue), { { Cmd::cuePress, 0, 0 }, { Cmd::cueRelease, 0, 0 } } },
        { "SHIFT CUE", [] { juce::ModifierKeys::currentModifiers = Shift (Shift::shiftModifier); }, hold (v.cue),
          { { Cmd::toStart, 0, 0 }, { Cmd::cueRelease, 0, 0 } } },
        { "PLAY", nothing, click (v.play), { { Cmd::playPause, 0, 0 } } },
        { "Q on", [&] { status().quantize = true; }, click (v.quantize), { { Cmd::quantize, 0, 0 } } },
        { "Q off", [&] { status().quantize = false; }, click (v.quantize), { { Cmd::quantize, 1, 0 } } },
        { "VINYL on", [&] { status().vinyl = true; }, click (v.vinyl), { { Cmd::vinylMode, 0, 0 } } },
        { "VINYL off", [&] { status().vinyl = false; }, click (v.vinyl), { { Cmd::vinylMode, 1, 0 } } },
        { "KEY off", [&] { status().keyLock = false; }, click (v.keyLock), { { Cmd::keyLock, 1, 0 } } },
        { "KEY on", [&] { status().keyLock = true; }, click (v.keyLock), { { Cmd::keyLock, 0, 0 } } },
        { "IN", nothing, click (v.loopIn), { { Cmd::loopIn, 0, 0 } } },
        { "OUT", nothing, click (v.loopOut), { { Cmd::loopOut, 0, 0 } } },
        { "1/2", nothing, click (v.loopHalf), { { Cmd::loopHalf, 0, 0 } } },
        { "4 BEATS", [&] { status().loopActive = false; }, click (v.loop4), { { Cmd::loopAuto, 4, 0 } } },
        { "4 BEATS in a loop", [&] { status().loopActive = true; }, click (v.loop4), { { Cmd::loopExit, 0, 0 } } },
        { "x2", nothing, click (v.loopDouble), { { Cmd::loopDouble, 0, 0 } } },
        { "RELOOP", nothing, click (v.reloop), { { Cmd::reloop, 0, 0 } } },
        { "NUDGE +", nothing, hold (v.nudgeUp), { { Cmd::nudge, 0.02, 0 }, { Cmd::nudge, 0, 0 } } },
        { "NUDGE -", nothing, hold (v.nudgeDown), { { Cmd::nudge, -0.02, 0 }, { Cmd::nudge, 0, 0 } } },
    };
    // The nudge grows with the time held, so the clock stands still here and both NUDGE rows send
    // exactly their starting value of 0.02.
    v.clock = [] { return 1000.0; };
    for (const auto& r : rows)
    {
        // The SHIFT CUE row leaves Shift down, so the keys are cleared before each row. Status
        // fields are not cleared, which is why a row that depends on one sets it itself.
        juce::ModifierKeys::currentModifiers = {};
        r.set();
        r.act();
        EXPECT_EQ (sent(), r.want) << r.what;
    }
    juce::ModifierKeys::currentModifiers = {};

    // the channel's ON and GAIN write the mixer's fields and send nothing
    auto& channel = engine.params.channels[kDeck];
    // The field starts from a known value, then two clicks must turn it off and on again.
    channel.on = true;
    v.on.onClick();
    EXPECT_FALSE (channel.on.load());
    v.on.onClick();
    EXPECT_TRUE (channel.on.load());
    v.gain.slider.setValue (6.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (channel.trim.load(), 6.5f);
    // Channel 0 keeps its gain, which shows that the slider wrote to this deck's channel alone.
    EXPECT_FLOAT_EQ (engine.params.channels[0].trim.load(), 0.0f);

    // the mode buttons store the router's pad mode
    for (int m : { 3, 2, 1, 0 })
    {
        // The panel starts in mode 0, so counting down from 3 makes each click a real change, the
        // last one back to 0.
        v.modeButtons[(size_t) m].onClick();
        EXPECT_EQ (router.padMode[kDeck].load(), m);
    }
    EXPECT_TRUE (sent().empty());
}

// Ctrl or the right button on SYNC or MASTER opens the menu and sends nothing.
TEST_F (DeckViewTest, MenuClicksSendNothing)
{
    for (auto* b : { &view->sync, &view->master })
        for (auto mods : { Shift (Shift::ctrlModifier), Shift (Shift::rightButtonModifier) })
        {
            // Two buttons with two modifiers make four clicks. Whatever menus they leave open are
            // closed by the fixture's destructor.
            b->clicked (mods);
            EXPECT_TRUE (sent().empty());
        }
}

// Covers the menu in two halves without showing it: first the items it would offer for a given
// status, then what choosing an id sends. The ids tie the halves together, so an item moved to
// another id has to change in both.
TEST_F (DeckViewTest, SyncMenuItemsAndResultsById)
{
    // This status should tick item 2, since sync is on with the tempo only, and item 4, since this
    // deck is the picked master. Items 1 and 5 stay unticked.
    status().tempoOnly = true;
    status().sync = true;
    status().isMaster = true;
    engine.masterPick = 1;
    struct Item { int id; juce::String text; bool ticked; };
    std::vector<Item> items;
    juce::String header;
    const auto menu = view->syncMenuItems();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The iterator also visits the header and the separators, so they are sorted out here and
        // items holds only what can be chosen.
        if (item.isSectionHeader)
            header = item.text;
        else if (! item.isSeparator)
            items.push_back ({ item.itemID, item.text, item.isTicked });
    }
    // Texts count decks from one, so deck index 1 reads "deck 2".
    EXPECT_EQ (header, "SYNC on deck 2");
    // Stops the test on a wrong count, because the lines below index the items directly.
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0].text, "BEAT: the tempo and the beats lined up");
    EXPECT_FALSE (items[0].ticked);
    EXPECT_TRUE (items[1].ticked);
    EXPECT_EQ (items[2].text, "SYNC off");
    EXPECT_EQ (items[3].text, "make deck 2 the MASTER");
    EXPECT_TRUE (items[3].ticked);
    EXPECT_FALSE (items[4].ticked);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ (items[i].id, (int) i + 1);

    // Items 1 and 2 both send syncMode, with 0 for BEAT and 1 for tempo only. Item 3 switches sync
    // according to the status, item 4 sends master with 0 and item 5 sends it with -1. Id 0 is
    // what JUCE reports when a menu is closed without a choice, and it must send nothing.
    struct Result { int id; bool syncOn; std::vector<Sent> want; };
    const Result results[] = {
        { 1, false, { { Cmd::syncMode, 0, 0 } } },
        { 2, false, { { Cmd::syncMode, 1, 0 } } },
        { 3, false, { { Cmd::syncOn, 0, 0 } } },
        { 3, true, { { Cmd::syncOff, 0, 0 } } },   // the state at the choice, not at the opening
        { 4, false, { { Cmd::master, 0, 0 } } },
        { 5, false, { { Cmd::master, -1, 0 } } },
        { 0, false, {} },
    };
    for (const auto& r : results)
    {
        status().sync = r.syncOn;
        DeckView::syncChosen (view.get(), r.id);
        EXPECT_EQ (sent(), r.want) << r.id;
    }

    // A menu's answer can arrive after its panel is gone. The SafePointer turns null when the
    // panel is deleted, and syncChosen must then return without sending anything for all five ids.
    juce::Component::SafePointer<DeckView> gone (view.get());
    view.reset();
    for (int id = 1; id <= 5; ++id)
        DeckView::syncChosen (gone, id);
    EXPECT_TRUE (test::takeCommands (engine).empty());
}

// Pads in each mode; a release acts in the mode its press was made in.
TEST_F (DeckViewTest, PadsPerMode)
{
    auto& v = *view;
    struct Row { int mode; double loopBeats; int pad; bool down; std::vector<Sent> want; };
    // The rows run in order on one panel, and a release row depends on the press before it, as pad
    // 2 in mode 0 shows. Loop lengths double from 0.25 at pad 0, so pad 4 means 0.25 x 16 = 4
    // beats and pad 5 means 8. A measured length of 4.02 still counts as the 4-beat loop, so pad 4
    // ends it while pad 5 starts a new one. A roll sends its length again on release; loop and
    // jump pads send nothing then.
    const Row rows[] = {
        { 0, 0, 2, true, { { Cmd::hotCuePress, 0, 2 } } },
        { 0, 0, 2, false, { { Cmd::hotCueRelease, 0, 2 } } },
        { 1, 4.02, 4, true, { { Cmd::loopExit, 0, 0 } } },    // the 4-beat loop plays: pad "4" ends it
        { 1, 4.02, 5, true, { { Cmd::loopAuto, 8, 0 } } },
        { 1, 0, 0, true, { { Cmd::loopAuto, 0.25, 0 } } },
        { 1, 0, 0, false, {} },
        { 2, 0, 0, true, { { Cmd::rollStart, 1.0 / 32, 0 } } },
        { 2, 0, 0, false, { { Cmd::rollEnd, 1.0 / 32, 0 } } },
        { 3, 0, 1, true, { { Cmd::beatJump, 1, 0 } } },
        { 3, 0, 6, true, { { Cmd::beatJump, -8, 0 } } },
        { 3, 0, 6, false, {} },
        { 5, 0, 0, true, {} },    // a controller-only mode: nothing on screen
        { 5, 0, 0, false, {} },
    };
    for (const auto& r : rows)
    {
        router.padMode[kDeck] = r.mode;
        v.loopBeats = r.loopBeats;
        // The last argument is Shift, passed in here instead of being read from the keyboard.
        v.padPressed (r.pad, r.down, false);
        EXPECT_EQ (sent(), r.want) << "mode " << r.mode << " pad " << r.pad << (r.down ? " down" : " up");
    }

    // a roll held while the mode goes to LOOP still ends; a hot-cue
    // preview held while the mode goes to ROLL still returns
    router.padMode[kDeck] = 2;
    // These go through the button states, as a finger would, with the mode changed between press
    // and release. Pad 3 rolls 1/32 x 8 = 0.25 beats, and the end must carry that same length.
    press (v.pads[3]);
    router.padMode[kDeck] = 1;
    release (v.pads[3]);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::rollStart, 0.25, 0 }, { Cmd::rollEnd, 0.25, 0 } }));
    router.padMode[kDeck] = 0;
    press (v.pads[7]);
    router.padMode[kDeck] = 2;
    release (v.pads[7]);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::hotCuePress, 0, 7 }, { Cmd::hotCueRelease, 0, 7 } }));
    // a pad pressed in a controller mode stays silent after a switch to ROLL
    router.padMode[kDeck] = 6;
    // The release comes in ROLL, where a pad normally sends rollEnd. Since the press sent nothing,
    // an end without a start must not go out.
    press (v.pads[0]);
    router.padMode[kDeck] = 2;
    release (v.pads[0]);
    EXPECT_TRUE (sent().empty());
}

// Clearing a hot cue has three effects: the command to the engine, a callback with the pad and the
// old position, and a text for the user. The test checks that they come together, and that an
// empty cue causes none of them.
TEST_F (DeckViewTest, ShiftPadClearsAHotCueWithItsCallbackAndText)
{
    auto& v = *view;
    std::vector<std::pair<int, double>> cleared;
    std::vector<juce::String> said;
    v.onHotCueCleared = [&] (int pad, double s) { cleared.push_back ({ pad, s }); };
    v.onSay = [&] (const juce::String& t) { said.push_back (t); };
    // Pad 2 holds a cue at 12.5; a negative position marks pad 3 as empty.
    status().hot[2] = 12.5;
    status().hot[3] = -1;
    router.padMode[kDeck] = 0;

    juce::ModifierKeys::currentModifiers = Shift (Shift::shiftModifier);
    press (v.pads[2]);
    // Shift is let go before the pad. The release must still send hotCueRelease, so it doesn't
    // depend on Shift being held to the end.
    juce::ModifierKeys::currentModifiers = {};
    release (v.pads[2]);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::hotCueClear, 0, 2 }, { Cmd::hotCueRelease, 0, 2 } }));
    ASSERT_EQ (cleared.size(), 1u);
    EXPECT_EQ (cleared[0].first, 2);
    // The callback carries the position the cue had, which is what bringing it back needs.
    EXPECT_DOUBLE_EQ (cleared[0].second, 12.5);
    ASSERT_EQ (said.size(), 1u);
    // The text counts pads from one: pad 2 is hot cue 3.
    EXPECT_EQ (said[0], "hot cue 3 cleared.  Ctrl+Z brings it back.");

    // an empty hot cue: nothing cleared, nothing said, the release still goes
    v.padPressed (3, true, true);
    v.padPressed (3, false, false);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::hotCueRelease, 0, 3 } }));
    EXPECT_EQ (cleared.size(), 1u);
    EXPECT_EQ (said.size(), 1u);

    // unset callbacks are skipped
    v.onHotCueCleared = nullptr;
    v.onSay = nullptr;
    // Pad 2 can be cleared a second time because its status still says 12.5: the first clear was
    // only queued, and the test took it from the queue.
    v.padPressed (2, true, true);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::hotCueClear, 0, 2 } }));
}

// While NUDGE is held, each refresh sends the amount again, larger the longer the hold. The clock
// is a variable in the test, so exact amounts can be checked without waiting.
TEST_F (DeckViewTest, NudgeGrowsWithTheHoldOnAnInjectedClock)
{
    auto& v = *view;
    double now = 5000;
    v.clock = [&] { return now; };
    press (v.nudgeUp);
    struct Tick { double at; double want; };
    // Times are in milliseconds and the hold starts at 5000. The amount is 0.02 + 0.0667 x seconds
    // held, at most 0.12: after 0.5 s it is 0.05335 and after 1 s 0.0867. After 1.5 s the sum
    // would be 0.12005, so the limit already applies, as it does after 4 s.
    for (const auto& t : { Tick { 5000, 0.02 }, Tick { 5500, 0.02 + 0.0667 * 0.5 }, Tick { 6000, 0.0867 },
                           Tick { 6500, 0.12 }, Tick { 9000, 0.12 } })
    {
        now = t.at;
        v.refresh();
    }
    auto got = sent();
    ASSERT_EQ (got.size(), 6u);   // the press, then one per refresh
    // 0.02 appears twice: once from the press itself and once from the refresh at the same moment.
    const double want[] = { 0.02, 0.02, 0.02 + 0.0667 * 0.5, 0.0867, 0.12, 0.12 };
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ (got[i].kind, Cmd::nudge);
        EXPECT_NEAR (got[i].value, want[i], 1e-9) << i;
    }

    // Shift gives the fine amount of 0.01 even though the button has been held for 4 s, and it
    // takes effect at the next refresh, with no new press.
    juce::ModifierKeys::currentModifiers = Shift (Shift::shiftModifier);
    v.refresh();
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::nudge, 0.01, 0 } }));
    juce::ModifierKeys::currentModifiers = {};
    release (v.nudgeUp);
    // The zero ends the nudge in the engine. With nudgeDir back at 0 the next refresh stays
    // silent; otherwise it would start the nudge again.
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::nudge, 0, 0 } }));
    EXPECT_EQ (v.nudgeDir, 0);
    v.refresh();
    EXPECT_TRUE (sent().empty());

    // held while the panel is hidden: the release goes out with the hiding
    v.setVisible (true);
    // The new hold starts from 0.02 again, here with a minus sign, though the clock has stood at
    // 9000 since the last one.
    press (v.nudgeDown);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::nudge, -0.02, 0 } }));
    v.setVisible (false);
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::nudge, 0, 0 } }));
    EXPECT_EQ (v.nudgeDir, 0);
}

// Drops arrive by two routes, as files from outside and as a text description dragged from within
// the program. Both must apply the same rule before onLoad is called. The temporary files are real
// because the rule asks whether the file exists; they are deleted at the end of the test.
TEST_F (DeckViewTest, DropsLoadOnlyAnAbsolutePathToAnExistingFile)
{
    juce::TemporaryFile track ("track.wav");
    ASSERT_TRUE (track.getFile().replaceWithText ("RIFF"));
    juce::TemporaryFile other ("other.wav");
    ASSERT_TRUE (other.getFile().replaceWithText ("RIFF"));
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto path = track.getFile().getFullPathName();

    std::vector<juce::File> loaded;
    bool shifted = false;
    // Stands in for the loader and only records the call, so the files needn't hold real audio.
    view->onLoad = [&] (const juce::File& f, bool shift) { loaded.push_back (f); shifted = shift; };

    struct Row { const char* what; juce::StringArray files; juce::File want; };
    // An empty File in the last column means no load. Only the first path counts: extra files are
    // ignored, and a folder in first place isn't skipped in favour of the good file behind it.
    const Row fileDrops[] = {
        { "a file", { path }, track.getFile() },
        { "three files: the first", { path, other.getFile().getFullPathName(), path }, track.getFile() },
        { "a folder", { folder.getFullPathName() }, {} },
        { "a folder first", { folder.getFullPathName(), path }, {} },
        { "a relative path", { "music/track.wav" }, {} },
        { "a missing file", { path + ".gone" }, {} },
        { "nothing", {}, {} },
    };
    for (const auto& r : fileDrops)
    {
        loaded.clear();
        view->fileDragEnter (r.files, 0, 0);
        // The highlight shows for whatever is dragged over, even a drop that will be refused, and
        // must go out again in either case.
        EXPECT_TRUE (view->dragOver);
        view->filesDropped (r.files, 10, 10);
        EXPECT_FALSE (view->dragOver);
        EXPECT_EQ (loaded.size(), r.want == juce::File() ? 0u : 1u) << r.what;
        // On a failed count the list may be empty, and indexing it would bring down the whole test
        // program.
        if (! loaded.empty())
            EXPECT_EQ (loaded[0], r.want) << r.what;
    }

    struct Item { const char* what; juce::var description; bool loads; };
    // The description must be a plain absolute path. A file URL names the same file but is
    // refused, and so is the bare file name.
    const Item items[] = {
        { "a library row", path, true },
        { "a folder row", folder.getFullPathName(), false },
        { "a relative path", track.getFile().getFileName(), false },
        { "URL text", juce::URL (track.getFile()).toString (false), false },
        { "empty", juce::String(), false },
    };
    juce::Component source;
    for (const auto& r : items)
    {
        loaded.clear();
        const DeckView::SourceDetails details (r.description, &source, {});
        view->itemDragEnter (details);
        EXPECT_TRUE (view->dragOver);
        view->itemDropped (details);
        EXPECT_FALSE (view->dragOver);
        EXPECT_EQ (loaded.size(), r.loads ? 1u : 0u) << r.what;
    }

    // Shift held at the drop travels with it
    juce::ModifierKeys::currentModifiers = Shift (Shift::shiftModifier);
    // The file route passes no modifiers, so the panel has to read the keys at the moment of the
    // drop. The drops before this one left shifted false.
    view->filesDropped ({ path }, 0, 0);
    EXPECT_TRUE (shifted);
    view->onLoad = nullptr;
    view->filesDropped ({ path }, 0, 0);   // unset: skipped
}

// Checks what a new panel carries before anyone touches it, then one refresh and one resize. The
// tags are properties on the controls that name the action a control stands for.
TEST_F (DeckViewTest, LearnTagsLampsAndTexts)
{
    auto& v = *view;
    struct Tag { juce::Component* c; const char* action; };
    const Tag tags[] = {
        { &v.tempo, "deck.tempo" }, { &v.range, "deck.tempo_range" }, { &v.sync, "deck.sync" },
        { &v.on, "ch.on" }, { &v.gain.slider, "ch.trim" }, { &v.cue, "deck.cue" }, { &v.play, "deck.play" },
        { &v.vinyl, "deck.vinyl_mode" }, { &v.keyLock, "deck.keylock" },
        { &v.modeButtons[0], "deck.pad_mode.hotcue" }, { &v.modeButtons[3], "deck.pad_mode.beatjump" },
        { &v.pads[0], "deck.pad.1" }, { &v.pads[7], "deck.pad.8" }, { &v.loopIn, "deck.loop_in" },
        { &v.loop4, "deck.loop_auto" }, { &v.reloop, "deck.reloop" }, { &v.tap, "deck.tap" },
        { &v.snap, "deck.grid_snap" }, { &v.platter, "deck.jog_scratch" },
    };
    for (const auto& t : tags)
    {
        EXPECT_EQ (t.c->getProperties()[ui::crelAction].toString(), t.action);
        // The deck property counts from one, so this panel's controls carry 2.
        EXPECT_EQ ((int) t.c->getProperties()[ui::crelDeck], kDeck + 1) << t.action;
        EXPECT_FALSE (t.c->getProperties().contains (ui::crelPad)) << t.action;
    }
    // These controls have no action tag. The casts give the list one common pointer type, which
    // its loop variable needs.
    for (juce::Component* c : { (juce::Component*) &v.master, (juce::Component*) &v.quantize, (juce::Component*) &v.nudgeUp,
                                (juce::Component*) &v.gridEarlier })
        EXPECT_FALSE (c->getProperties().contains (ui::crelAction));

    EXPECT_EQ (router.padMode[kDeck].load(), 0);   // a new panel starts in HOT CUE
    for (auto* b : { &v.gridEarlier, &v.gridLater, &v.gridHalf, &v.gridDouble })
        EXPECT_FALSE (b->isVisible());
    EXPECT_TRUE (v.tap.isVisible());
    EXPECT_DOUBLE_EQ (v.wave.zoom, 8.0);
    EXPECT_EQ (v.platter.getBounds(), v.layout.platter);
    EXPECT_EQ (v.wave.getBounds(), v.layout.wave);

    // the refresh feeds the overview, the waveform and the platter
    status().gridVersion = 7;
    status().position = 3.5;
    // One refresh must hand the status on to the child views; seenVersion shows which grid version
    // each has taken up.
    v.refresh();
    EXPECT_EQ (v.overview.seenVersion, 7);
    EXPECT_EQ (v.wave.seenVersion, 7);
    EXPECT_DOUBLE_EQ (v.platter.shownPosition, 3.5);
    EXPECT_TRUE ((bool) v.sync.getProperties()["big"]);
    EXPECT_TRUE ((bool) v.cue.getProperties()["big"]);

    // Linux: the key texts say Ctrl, never the Mac's Cmd
    for (auto* c : v.getChildren())
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (c))
        {
            EXPECT_FALSE (tip->getTooltip().contains ("Cmd"));
            EXPECT_FALSE (tip->getTooltip().contains (juce::CharPointer_UTF8 ("\xe2\x8c\x98")));
        }

    // MASTER shortens where the layout makes it narrow
    EXPECT_EQ (v.master.getButtonText(), "MASTER");
    // compact is set first because the change of size is what runs the layout, and the layout has
    // to find it already set.
    v.compact = true;
    v.setSize (464, 226);
    EXPECT_EQ (v.master.getButtonText(), "MST");
    EXPECT_TRUE (v.shortSync);
}

// Through the real X11 event path under xvfb: XTest presses the right
// button, then Ctrl with the left one, over SYNC and over MASTER.
TEST_F (DeckViewTest, RightClickAndCtrlClickOpenTheMenuThroughX11)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    test::quietXErrors();
    // A connection of the test's own, apart from JUCE's. Events faked on it go through the X
    // server and reach the panel's window like a user's.
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor));

    view->setTopLeftPosition (40, 40);
    // The panel needs a native window at a known place on the screen before the server can deliver
    // clicks to it.
    view->addToDesktop (0);
    view->setVisible (true);
    pump (200);

    // Each step is flushed and given time to arrive, and a menu is waited
    // for (up to 5 s), so a slow machine or a sanitizer build sees the same.
    const auto menuOpens = [] {
        for (int waited = 0; waited < 5000; waited += 50)
        {
            if (juce::Component::getNumCurrentlyModalComponents() > 0)
                return true;
            pump (50);
        }
        return false;
    };
    const auto clickOn = [&] (juce::Component& c, unsigned int button, bool ctrl) {
        const auto at = c.getScreenBounds().getCentre();
        // XTest takes hardware key codes, so the Ctrl key is looked up in the server's current
        // keyboard map.
        const auto ctrlKey = XKeysymToKeycode (display, XK_Control_L);
        XTestFakeMotionEvent (display, -1, at.x, at.y, 0);
        XSync (display, False);
        pump (100);
        if (ctrl)
        {
            // Ctrl goes down and is pumped through before the button, so JUCE already knows the
            // modifier when the click comes in. It stays down until the menu has opened or the
            // wait has run out.
            XTestFakeKeyEvent (display, ctrlKey, True, 0);
            XSync (display, False);
            pump (100);
        }
        // Press and release go out together, since the button needs both to count a click.
        XTestFakeButtonEvent (display, button, True, 0);
        XTestFakeButtonEvent (display, button, False, 0);
        XSync (display, False);
        const bool opened = menuOpens();
        if (ctrl)
            XTestFakeKeyEvent (display, ctrlKey, False, 0);
        XSync (display, False);
        pump (100);
        return opened;
    };

    struct Case { const char* what; juce::Button* b; unsigned int button; bool ctrl; };
    // X11 numbers the left button 1 and the right button 3.
    const Case cases[] = {
        { "right-click SYNC", &view->sync, 3, false }, { "Ctrl+click SYNC", &view->sync, 1, true },
        { "right-click MASTER", &view->master, 3, false }, { "Ctrl+click MASTER", &view->master, 1, true },
    };
    // Nothing else on the panel enters a modal state, so one coming up is
    // the menu; it is closed again before the next click.
    const auto closeMenus = [] {
        // Dismissing only begins the closing; the modal state ends as messages are handled, so the
        // loop pumps until the count is zero or 5 s have passed.
        juce::PopupMenu::dismissAllActiveMenus();
        for (int waited = 0; waited < 5000 && juce::Component::getNumCurrentlyModalComponents() > 0; waited += 50)
            pump (50);
    };
    closeMenus();
    for (const auto& c : cases)
    {
        EXPECT_TRUE (clickOn (*c.b, c.button, c.ctrl)) << c.what << ": no menu open";
        closeMenus();
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << c.what;
        pump (200);
        EXPECT_TRUE (sent().empty()) << c.what;
    }

    // a plain left click still acts: SYNC on
    status().sync = false;
    // No menu should open here, so the wait inside runs its full 5 s. The result is ignored, and
    // the check below asks JUCE directly.
    clickOn (view->sync, 1, false);
    pump (300);
    // Returns true if it found a menu to close, so false proves the plain click opened none.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::syncOn, 0, 0 } }));

    view->removeFromDesktop();
    XCloseDisplay (display);
}
} // namespace

namespace
{
// The four layouts for a person to look at, with a probe that each one
// draws its controls where the layout put them.
TEST_F (DeckViewTest, PicturesOfTheFourLayouts)
{
    // The deck index is zero-based, while the number in the file name counts from one.
    struct Shot { const char* name; int deck; bool compact; int w, h; };
    for (const auto& s : { Shot { "deck-full-1.png", 0, false, 720, 560 }, Shot { "deck-compact-wide-2.png", 1, true, 464, 226 },
                           Shot { "deck-compact-narrow-1.png", 0, true, 330, 300 },
                           Shot { "deck-compact-narrow-tall-2.png", 1, true, 330, 520 } })
    {
        // A panel of the shot's own, separate from the fixture's, because the deck is fixed at
        // construction.
        DeckView v (engine, router, s.deck);
        v.compact = s.compact;
        v.setSize (s.w, s.h);
        // The kept picture is drawn at double scale for the eye. The probe below draws at scale 1,
        // so pixel coordinates equal component coordinates.
        test::keepPicture (test::renderOffscreen (v, 2.0f), s.name);
        // each child drawn where the layout put it: the panel differs there without it
        const auto image = test::renderOffscreen (v);
        // Hides one child, draws the panel again and looks for a differing pixel inside that
        // child's bounds. A child that draws nothing, or lies wholly under another, gives no
        // difference and fails. It is made visible again before the comparison, so the next child
        // is tested against a complete panel.
        const auto differs = [&] (juce::Component& c) {
            c.setVisible (false);
            const auto without = test::renderOffscreen (v);
            c.setVisible (true);
            const auto r = c.getBounds();
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (image.getPixelAt (x, y) != without.getPixelAt (x, y))
                        return true;
            return false;
        };
        for (auto* c : { (juce::Component*) &v.play, (juce::Component*) &v.cue, (juce::Component*) &v.tempo,
                         (juce::Component*) &v.pads[7], (juce::Component*) &v.snap, (juce::Component*) &v.platter,
                         (juce::Component*) &v.wave, (juce::Component*) &v.overview })
            EXPECT_TRUE (differs (*c)) << s.name;
    }
}
} // namespace
