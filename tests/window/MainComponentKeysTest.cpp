/*
 * Drives the main window's keyboard commands, router events and master menu by calling their
 * handlers directly, then checks what changed in the browsers, decks, status line and LEARN
 * overlay. The fixture fills the library with five titled entries and speeds up the list rebuilds,
 * so a test can pick a row straight away. A requested load is seen through the title a deck panel
 * keeps in its loading text, which the tests read and then clear. Tests of focus or popup menus
 * put the window on the desktop first and are skipped where there is no display.
 */
#include "DeckLoadFixture.h"

namespace corandel
{
namespace
{

using juce::KeyPress;
using juce::ModifierKeys;

// A main window over a small library of real files, each browser listing them.
class MainComponentKeysTest : public test::DeckLoadTest
{
protected:
    MainComponentKeysTest()
    {
        for (auto name : { "One", "Two", "Three", "Four", "Five" })
        {
            Entry e;
            e.file = support.music.getChildFile (juce::String (name) + ".wav");
            // An empty file is enough here: the tests look at which title a deck waits for, not at
            // decoded audio.
            e.file.create();
            e.title = name;
            library.entries.push_back (e);
        }
        // Each list rebuild runs at once, not 500 ms after the last.
        for (auto* b : { &main->browser, &main->rightBrowser, &main->digBrowser })
            b->listGate.clock = [t = juce::Time::getMillisecondCounterHiRes() + 1.0e6]() mutable { return t += 1000.0; };
        // This comes after the clocks are replaced, since each reading of them moves on 1000 ms,
        // more than the 500 ms a rebuild would otherwise wait.
        library.changed();
    }

    // Picks the browser's row of the entry with that title.
    void pick (ui::LibraryView& b, const juce::String& title)
    {
        // A row number is a position in the shown list, while rows[r] is an index into
        // library.entries, so the two must not be mixed. With no match the selection stays as it
        // was, and with equal titles the last one wins.
        for (size_t r = 0; r < b.rows.size(); ++r)
            if (library.entries[(size_t) b.rows[r]].title == title)
                b.table.selectRow ((int) r);
    }

    int pickedRow() const { return main->browser.table.getSelectedRow(); }

    // Goes straight to the window's handler, so no focus or display is needed. The result tells
    // whether the window took the key.
    bool press (int code, int mods = 0) { return main->keyPressed (KeyPress (code, ModifierKeys (mods), 0)); }

    // Which deck panel waits for a load, -1 none; then forget it.
    int loadingDeck()
    {
        // Clears each waiting deck it passes, so a second call gives -1. If several decks wait,
        // the highest index is returned, so read a deck's loading text before calling this.
        int found = -1;
        for (int d = 0; d < 4; ++d)
            if (main->decks[(size_t) d]->loading.isNotEmpty())
            {
                found = d;
                main->decks[(size_t) d]->loading = {};
            }
        return found;
    }

    // JUCE's commandModifier is Ctrl on Windows and Linux but Cmd on macOS, so these tests follow
    // the platform's own shortcut key.
    static constexpr int shift = ModifierKeys::shiftModifier, ctrl = ModifierKeys::commandModifier,
                         alt = ModifierKeys::altModifier;
};

TEST_F (MainComponentKeysTest, EscLeavesLearnThenThePanelThenGridEdit)
{
    main->showControllers (true);
    main->learn (true);
    // Opening LEARN arms nothing until a control is picked, so the flag is set by hand to give Esc
    // something to disarm.
    router.learning = true;
    main->decks[0]->gridEdit = true;
    main->decks[3]->gridEdit = true;   // hidden in two-deck mode, left all the same

    // One Esc leaves one layer: the overlay goes and the router is disarmed, but the controllers
    // panel under it stays open.
    EXPECT_TRUE (press (KeyPress::escapeKey));
    EXPECT_FALSE (main->learnOverlay->isVisible());
    EXPECT_FALSE (router.learning.load());
    EXPECT_TRUE (main->controllers.isVisible());

    EXPECT_TRUE (press (KeyPress::escapeKey));
    EXPECT_FALSE (main->controllers.isVisible());
    EXPECT_TRUE (main->decks[0]->gridEdit);

    EXPECT_FALSE (press (KeyPress::escapeKey, shift));   // Esc with a modifier is not ours
    EXPECT_TRUE (press (KeyPress::escapeKey));
    for (auto& deck : main->decks)
        EXPECT_FALSE (deck->gridEdit);
    EXPECT_FALSE (press (KeyPress::escapeKey));          // nothing left to leave
}

TEST_F (MainComponentKeysTest, CtrlZTakesBackAndCtrlShiftZAppliesAgain)
{
    // Ctrl+Z is taken even with an empty history, and says so on the status line.
    EXPECT_TRUE (press ('z', ctrl));
    EXPECT_EQ (main->statusText(), "nothing to take back");
    // A marker text: an empty redo is also taken, but must leave the status line untouched.
    main->say ("kept");
    EXPECT_TRUE (press ('Z', ctrl | shift));
    EXPECT_EQ (main->statusText(), "kept");

    int value = 0;
    // The first function takes the step back and the second applies it again. Recording runs
    // neither, so value goes 0, then -1 on the undo, then 0 on the redo.
    main->editStep ("energy 3", [&] { --value; }, [&] { ++value; });
    EXPECT_TRUE (press ('Z', ctrl));     // the upper-case key code too
    EXPECT_EQ (value, -1);
    EXPECT_EQ (main->statusText(), "back: energy 3");
    EXPECT_TRUE (press ('z', ctrl | shift));
    EXPECT_EQ (value, 0);
    EXPECT_EQ (main->statusText(), "back: energy 3");   // a redo leaves the status line alone

    EXPECT_FALSE (press ('z'));
    EXPECT_FALSE (press ('z', ctrl | alt));
    EXPECT_EQ (value, 0);
}

TEST_F (MainComponentKeysTest, UpAndDownMoveTheActiveBrowsersPick)
{
    main->browser.table.selectRow (2);
    EXPECT_TRUE (press (KeyPress::downKey));
    EXPECT_EQ (main->browser.table.getSelectedRow(), 3);
    EXPECT_TRUE (press (KeyPress::upKey));
    EXPECT_TRUE (press (KeyPress::upKey));
    EXPECT_EQ (main->browser.table.getSelectedRow(), 1);
    EXPECT_FALSE (press (KeyPress::upKey, shift));
    EXPECT_EQ (main->browser.table.getSelectedRow(), 1);
}

TEST_F (MainComponentKeysTest, ShiftArrowsLoadThePickOntoTheDeckOfTheirSide)
{
    // One row per key press: decks shown, side browsers on or off, the key with its modifiers, and
    // the zero-based deck that must get the load. Alt adds 2 to the side's deck when four are
    // shown, so right with shift and alt gives 1 + 2 = 3.
    struct Case { int decks; bool sides; int code; int mods; int deck; };
    for (const auto& c : { Case { 2, false, KeyPress::leftKey, shift, 0 },
                           Case { 2, false, KeyPress::leftKey, shift | alt, 0 },   // alt needs 4 decks
                           Case { 2, false, KeyPress::rightKey, shift, 1 },
                           Case { 4, false, KeyPress::leftKey, shift | alt, 2 },
                           Case { 4, false, KeyPress::rightKey, shift | alt, 3 },
                           Case { 4, true, KeyPress::rightKey, shift, 1 },
                           Case { 4, true, KeyPress::rightKey, shift | alt, 3 } })
    {
        main->setDecks (c.decks);
        main->setSideBrowsers (c.sides);
        // Brings the right browser's rows up to date before pick searches them.
        main->rightBrowser.refreshList();
        // The two browsers hold different picks, so the title that arrives tells which one the
        // load came from.
        pick (main->rightBrowser, "Five");
        pick (main->browser, "One");
        // The right browser supplies the pick just for the right arrow with side browsers on;
        // otherwise it comes from the main browser.
        const juce::String expected = c.code == KeyPress::rightKey && c.sides ? "Five" : "One";
        EXPECT_TRUE (press (c.code, c.mods));
        EXPECT_EQ (main->decks[(size_t) c.deck]->loading, expected) << c.deck;
        // Also clears the deck, so the next case starts with none waiting.
        EXPECT_EQ (loadingDeck(), c.deck);
    }
    EXPECT_FALSE (press (KeyPress::leftKey));
    EXPECT_EQ (loadingDeck(), -1);
}

TEST_F (MainComponentKeysTest, RouterEventsReachTheirViews)
{
    using Ui = Router::Ui;
    main->browser.table.selectRow (0);
    // The turn is cut towards zero, not rounded: 2.7 moves 0 + 2 = 2, and -1.9 then moves 2 - 1 =
    // 1. Rounding would give 3 and then 1.
    main->handleRouterUi (Ui::browseTurn, 0, 2.7, {});
    EXPECT_EQ (main->browser.table.getSelectedRow(), 2);
    main->handleRouterUi (Ui::browseTurn, 0, -1.9, {});
    EXPECT_EQ (main->browser.table.getSelectedRow(), 1);

    main->handleRouterUi (Ui::message, 0, 0, "SHIFT held");
    EXPECT_EQ (main->statusText(), "SHIFT held");
    main->handleRouterUi (Ui::learned, 0, 0, "deck.play on PAD 1");
    EXPECT_EQ (main->statusText(), "learned deck.play on PAD 1");
    // The same event also reaches the overlay, which takes the text though LEARN was not opened
    // here.
    EXPECT_EQ (main->learnOverlay->text, "learned: deck.play on PAD 1.   Click the next control, or DONE or Esc");

    pick (main->browser, "Two");
    main->handleRouterUi (Ui::load, 1, 0, {});
    EXPECT_EQ (main->decks[1]->loading, "Two");
    EXPECT_EQ (loadingDeck(), 1);
    main->setSideBrowsers (true);
    main->rightBrowser.refreshList();
    pick (main->rightBrowser, "Four");
    pick (main->browser, "Three");
    // With side browsers on, loadShift takes the right browser's pick, while the plain load below
    // takes the main browser's.
    main->handleRouterUi (Ui::loadShift, 1, 0, {});
    EXPECT_EQ (main->decks[1]->loading, "Four");
    main->handleRouterUi (Ui::load, 0, 0, {});
    EXPECT_EQ (main->decks[0]->loading, "Three");
    const int row = pickedRow();

    // other kinds, other decks and unknown kinds change nothing
    main->say ("kept");
    // Set so that a stray event switching grid edit off would show.
    main->decks[1]->gridEdit = true;
    for (int kind : { 0, 1, 7, 10, 12, 40, -1 })
        for (int i : { -1, 4, 9 })
            main->handleRouterUi ((Ui) kind, i, 1.0, "x");
    EXPECT_EQ (main->statusText(), "kept");
    EXPECT_EQ (pickedRow(), row);
    EXPECT_TRUE (main->decks[1]->gridEdit);
}

TEST_F (MainComponentKeysTest, BrowsePressTogglesTheFocusBetweenTableAndSideList)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "focus needs a display";
    // JUCE gives keyboard focus just to a component that is showing on screen, so both calls must
    // come before any grab.
    main->addToDesktop (0);
    main->setVisible (true);
    auto& b = main->browser;
    // Starts from neither the table nor the side list, to show that the first press goes to the
    // table.
    b.searchBox.grabKeyboardFocus();
    main->handleRouterUi (Router::Ui::browsePress, 0, 0, {});
    // The argument true also counts focus held by a child of the table.
    EXPECT_TRUE (b.table.hasKeyboardFocus (true));
    main->handleRouterUi (Router::Ui::browsePress, 0, 0, {});
    EXPECT_TRUE (b.sideList.hasKeyboardFocus (true));
    main->handleRouterUi (Router::Ui::browseBack, 0, 0, {});
    EXPECT_TRUE (b.table.hasKeyboardFocus (true));
    main->removeFromDesktop();
}

TEST_F (MainComponentKeysTest, ARowDroppedOnAPlatterGivesTheKeyboardBackToItsBrowser)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "focus needs a display";
    main->addToDesktop (0);
    main->setVisible (true);
    main->browser.table.grabKeyboardFocus();
    {
        // The drag image holds the keyboard while it flies, and goes at the drop.
        juce::Component image;
        // Without this the grab below would not give the image the focus.
        image.setWantsKeyboardFocus (true);
        image.setSize (10, 10);
        main->addAndMakeVisible (image);
        image.grabKeyboardFocus();
        ASSERT_TRUE (image.hasKeyboardFocus (false));
    }
    // Stands in for the component the drag began on; the row itself travels as the file's full
    // path.
    juce::Component source;
    const auto file = library.entries[1].file;
    main->decks[1]->itemDropped ({ file.getFullPathName(), &source, {} });
    EXPECT_EQ (loadingDeck(), 1);
    EXPECT_TRUE (main->browser.table.hasKeyboardFocus (true));
    main->removeFromDesktop();
}

TEST_F (MainComponentKeysTest, LearnTakesTheKeyboardAndGivesItBack)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "focus needs a display";
    main->addToDesktop (0);
    main->setVisible (true);
    main->controllers.onLearn (true);
    auto& overlay = *main->learnOverlay;
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), main->getLocalBounds());
    EXPECT_EQ (overlay.text, "LEARN: click a control on the screen, then move one on your controller.    DONE or Esc");
    // The argument false asks for the overlay itself, not a child such as its DONE button.
    EXPECT_TRUE (overlay.hasKeyboardFocus (false));
    router.learning = true;
    main->controllers.onLearn (false);
    EXPECT_FALSE (overlay.isVisible() || router.learning.load());
    // The focus must return to the window when the overlay hides, so that its shortcuts keep
    // working.
    EXPECT_TRUE (main->hasKeyboardFocus (false));
    main->removeFromDesktop();
}

TEST_F (MainComponentKeysTest, AReleaseOnTheMasterBoxOpensItsMenu)
{
    if (! test::haveDisplay())
        GTEST_SKIP() << "menus need a display";
    main->addToDesktop (0);
    main->setVisible (true);
    ASSERT_FALSE (main->masterArea.isEmpty());
    // A release outside the box comes first. dismissAllActiveMenus returns true if it closed a
    // menu, so it both checks for one and cleans up.
    main->mouseUp (mouse ({ 5, 5 }, { 5, 5 }));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    const auto at = main->masterArea.getCentre();
    main->mouseUp (mouse (at, at));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    main->removeFromDesktop();
}

TEST_F (MainComponentKeysTest, MasterMenuListsAutoAndTheShownDecks)
{
    loadNow (a, 1);
    struct Item { int id; juce::String text; bool enabled, ticked; };
    // Builds the menu afresh on each call, so ticks and greying show the state at that moment. The
    // section header is checked apart and not counted as an item.
    auto items = [this] {
        std::vector<Item> found;
        juce::String header;
        const auto menu = main->masterMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader)
                header = item.text;
            else
                found.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
        }
        EXPECT_EQ (header, "MASTER: the deck every SYNC follows");
        return found;
    };

    auto list = items();
    // AUTO plus the two decks shown; with four decks it becomes five.
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].id, 100);
    EXPECT_EQ (list[0].text, "AUTO: it passes to the deck playing");
    EXPECT_TRUE (list[0].enabled && list[0].ticked);
    EXPECT_EQ (list[1].text, "deck 1");
    EXPECT_FALSE (list[1].enabled);   // an empty deck is greyed out
    // Deck ids count from 1, which leaves 0 free for JUCE's result of a menu closed without a
    // choice.
    EXPECT_EQ (list[2].id, 2);
    EXPECT_TRUE (list[2].enabled && ! list[2].ticked);

    MainComponent::masterChosen (main.get(), 2);
    block (2);
    EXPECT_EQ (main->masterLabel(), "MASTER");
    EXPECT_EQ (main->masterReading(), "2  120.0");
    list = items();
    EXPECT_FALSE (list[0].ticked);
    EXPECT_TRUE (list[2].ticked);

    // Neither call may change the master: deck 2 stays chosen, or the label below would read
    // MASTER AUTO.
    MainComponent::masterChosen (main.get(), 0);     // dismissed
    MainComponent::masterChosen (nullptr, 100);      // the window went
    block();
    EXPECT_EQ (main->masterLabel(), "MASTER");
    MainComponent::masterChosen (main.get(), 100);
    block();
    EXPECT_EQ (main->masterLabel(), "MASTER AUTO");

    main->setDecks (4);
    EXPECT_EQ (items().size(), 5u);
}

} // namespace
} // namespace corandel
