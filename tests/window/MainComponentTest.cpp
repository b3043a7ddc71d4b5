/*
 * Opens the main window on a shared fixture and checks what it shows and stores after settings are
 * read, methods are called, buttons are clicked and callbacks are fired by hand. Each test gets
 * its window from open(), while settings, engine, router and library belong to the fixture and
 * exist independently of the window. Stored values count at opening, so they are written first;
 * engine and router fields are set directly to stand for live state and are read back through the
 * window's texts, colours and bounds. Painting tests render the window to an image and compare
 * pixels with the palette of the current skin.
 */
#include "WindowTestSupport.h"

#include "engine/DeckTestRig.h"
#include "look/Palette.h"
#include "window/DigWindow.h"

namespace corandel
{
namespace
{

using test::MainWindowTest;
using R = juce::Rectangle<int>;

TEST_F (MainWindowTest, FreshSettingsGiveTheDefaultArrangement)
{
    auto& m = open();
    EXPECT_EQ (m.getWidth(), 1440);
    EXPECT_EQ (m.getHeight(), 920);
    EXPECT_EQ (m.deckCount, 2);
    EXPECT_FALSE (m.sideBrowsers);
    EXPECT_EQ (m.laneHeights[0], 64);
    EXPECT_EQ (m.laneHeights[1], 56);
    EXPECT_EQ (look::skinName (look::skinIndex()), "NOCHE");
    EXPECT_EQ (m.skinButton.getButtonText(), "SKIN: NOCHE");
    EXPECT_EQ (m.activeBrowser, &m.browser);
    EXPECT_TRUE (m.isTimerRunning());
    EXPECT_EQ (m.getTimerInterval(), 16);
    EXPECT_TRUE (m.twoDecksButton.getToggleState());
    EXPECT_FALSE (m.fourDecksButton.getToggleState());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (m.waves[(size_t) i]->isVisible(), i < 2) << i;
        EXPECT_EQ (m.decks[(size_t) i]->isVisible(), i < 2) << i;
    }
    EXPECT_TRUE (m.mixer.isVisible() && m.browser.isVisible());
    EXPECT_FALSE (m.rightBrowser.isVisible() || m.controllers.isVisible());
    EXPECT_EQ (m.rightBrowser.side, 1);
    EXPECT_TRUE (m.digBrowser.dig);
    EXPECT_EQ (m.decks[0]->getBounds(), R (12, 209, 523, 520));
    // The status line keeps a 12 pixel margin on both sides: 1440 - 2 * 12 = 1416.
    EXPECT_EQ (m.statusArea, R (12, 40, 1416, 22));
    // Nothing has been said yet, so statusText() falls back to this hint, in the quiet colour
    // rather than the one a new message gets.
    EXPECT_EQ (m.statusText(), "drop a track on a deck, or pick one in the library");
    EXPECT_EQ (m.statusColour(), look::pal().quiet());
    // the arrangement is written back to the settings file
    EXPECT_EQ (settings->getIntValue ("decks"), 2);
    EXPECT_EQ (settings->getValue ("skin"), "NOCHE");
    test::keepPicture (test::pictureOf (m), "main-window-fresh.png");
}

// Settings are plain text and may hold anything, so reading has to bring them into range. The
// two-deck lane height stays within 28 to 220 and the four-deck one within 28 to 150: "500"
// becomes 220, "999" becomes 150 and "-4" becomes 28. An unknown or empty skin name falls back to
// index 0.
TEST_F (MainWindowTest, StoredValuesAreClampedOnReading)
{
    struct Case { const char* laneH2; const char* laneH4; const char* decks; const char* skin; int h2, h4, deckCount; int skinIndex; };
    const auto letrero = look::skinNamed ("LETRERO");
    // The fallback skin has index 0, so the second row proves that a stored name is honoured only
    // if this skin has another index.
    ASSERT_GT (letrero, 0);
    for (const auto& c : { Case { "5", "10", "3", "nope", 28, 28, 2, 0 },
                           Case { "500", "999", "7", "LETRERO", 220, 150, 4, letrero },
                           Case { "120", "-4", "-1", "", 120, 28, 2, 0 } })
    {
        // All five keys are rewritten for each row before open(), because the window takes them
        // over while it is being built and writes its own arrangement back.
        settings->setValue ("laneH2", c.laneH2);
        settings->setValue ("laneH4", c.laneH4);
        settings->setValue ("decks", c.decks);
        settings->setValue ("skin", c.skin);
        settings->setValue ("sideBrowsers", true);
        auto& m = open();
        EXPECT_EQ (m.laneHeights[0], c.h2) << c.laneH2;
        EXPECT_EQ (m.laneHeights[1], c.h4) << c.laneH4;
        EXPECT_EQ (m.deckCount, c.deckCount) << c.decks;
        EXPECT_EQ (look::skinIndex(), c.skinIndex) << c.skin;
        EXPECT_TRUE (m.sideBrowsers);
        EXPECT_TRUE (m.rightBrowser.isVisible());
        // Destroys this row's window, so that the next row is read by a newly built one.
        main = nullptr;
    }
}

TEST_F (MainWindowTest, SetDecksShowsTwoOrFour)
{
    auto& m = open();
    // Each pair is the count asked for and the count shown. There is no three-deck layout: 3 and 0
    // give 2, and 5 gives 4. The first element names its type because the braced pairs after it
    // can't be deduced on their own.
    for (auto [asked, shown] : { std::pair { 3, 2 }, { 5, 4 }, { 4, 4 }, { 0, 2 }, { 2, 2 } })
    {
        m.setDecks (asked);
        EXPECT_EQ (m.deckCount, shown) << asked;
        EXPECT_EQ (m.mixer.count, shown);
        EXPECT_EQ (m.browser.deckCount, shown);
        EXPECT_EQ (m.digBrowser.deckCount, shown);
        EXPECT_EQ (settings->getIntValue ("decks"), shown);
        EXPECT_EQ (m.fourDecksButton.getToggleState(), shown == 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (m.decks[(size_t) i]->isVisible(), i < shown);
        // Compactness belongs to the four-deck layout and applies to all four panels, hidden ones
        // included, so going back to 2 has to clear it everywhere.
        for (auto& deck : m.decks)
            EXPECT_EQ (deck->compact, shown == 4);
    }
}

// Deck 3 really plays in the engine; hiding it neither stops it nor goes unsaid.
TEST_F (MainWindowTest, HidingAPlayingDeckThreeKeepsItPlayingAndSaysSo)
{
    auto& m = open();
    m.setDecks (4);
    engine.load (2, test::sineTrack (20, 48000, 440), {});
    juce::AudioBuffer<float> out (4, 512);
    const auto render = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i)
            engine.process (out.getArrayOfWritePointers(), 4, 512);
    };
    render (1);
    // A sent command waits in the engine until process() runs, so nothing is audible before the
    // blocks rendered next. Deck indices start at 0: index 2 is deck 3.
    engine.send (Command::make (Cmd::playPause, 2));
    render (20);
    // The message about hidden decks depends on this flag; without an audible deck the checks
    // below would test nothing.
    ASSERT_TRUE (engine.decks[2].status.audible.load());

    m.setDecks (2);
    EXPECT_EQ (m.status, "decks 3 and 4 keep playing: 4 DECKS shows them again");
    EXPECT_FALSE (m.decks[2]->isVisible());
    const double before = engine.decks[2].status.position.load();
    render (20);
    EXPECT_TRUE (engine.decks[2].status.audible.load());
    // 20 blocks of 512 frames are 10240 frames, about 0.213 s at 48 kHz, which is just above the
    // 0.2 required. Rendering fewer blocks would fail here even with the deck playing.
    EXPECT_GT (engine.decks[2].status.position.load(), before + 0.2);

    // with decks 3 and 4 silent, showing 2 decks says nothing
    m.say ("something else");
    // The same command toggles, so this second one stops the deck. The blocks after it let the
    // audible flag drop; otherwise setDecks() would replace the status text again.
    engine.send (Command::make (Cmd::playPause, 2));
    render (20);
    m.setDecks (2);
    EXPECT_EQ (m.status, "something else");
}

TEST_F (MainWindowTest, SideBrowsersAndTheActiveBrowser)
{
    auto& m = open();
    m.setSideBrowsers (true);
    // The main browser's side is 0 while it shares the window with the right one, whose side is 1,
    // and -1 when it stands alone.
    EXPECT_EQ (m.browser.side, 0);
    EXPECT_TRUE (m.rightBrowser.isVisible());
    EXPECT_TRUE (m.sideBrowsersButton.getToggleState());
    EXPECT_TRUE (settings->getBoolValue ("sideBrowsers"));
    m.rightBrowser.onActivated();
    EXPECT_EQ (m.activeBrowser, &m.rightBrowser);
    m.setSideBrowsers (false);
    // The right browser was active when it was hidden, so the role must return to the main one;
    // otherwise the active browser would be one the user can't see.
    EXPECT_EQ (m.activeBrowser, &m.browser);
    EXPECT_EQ (m.browser.side, -1);
    EXPECT_FALSE (m.rightBrowser.isVisible());
    m.digBrowser.onActivated();
    EXPECT_EQ (m.activeBrowser, &m.digBrowser);
}

TEST_F (MainWindowTest, ControllersPanelTakesTheRightAndClosesTheCredits)
{
    auto& m = open();
    m.thanksButton.onClick();
    EXPECT_TRUE (m.thanks.isVisible());
    EXPECT_EQ (m.thanks.getBounds(), m.getLocalBounds());
    addPort ("RIG");
    // A hidden panel doesn't list ports as they appear; the rows are made when it is shown.
    EXPECT_TRUE (m.controllers.rows.empty());
    m.controllersButton.onClick();
    EXPECT_TRUE (m.controllersShown && m.controllers.isVisible() && m.controllersButton.getToggleState());
    EXPECT_FALSE (m.thanks.isVisible());
    ASSERT_EQ (m.controllers.rows.size(), 1u); // shown means rebuilt
    EXPECT_EQ (m.controllers.rows[0]->name, "RIG");
    // The panel reaches the right and bottom edges: 1000 + 440 = 1440 and 68 + 852 = 920. The
    // decks are left with 1000 pixels, which makes them compact although just two are shown.
    EXPECT_EQ (m.controllers.getBounds(), R (1000, 68, 440, 852));
    EXPECT_EQ (m.mixer.getWidth(), 300);
    EXPECT_TRUE (m.decks[0]->compact);

    // the panel's own close, and THANK YOU while it is open, both close it;
    // closing stops a CHECK and says so, and says nothing otherwise
    m.say ("before");
    m.controllers.onClose();
    EXPECT_FALSE (m.controllersShown || m.controllers.isVisible());
    EXPECT_EQ (m.status, "before");
    m.showControllers (true);
    // Setting the flag by hand stands for a running CHECK. Closing has to clear it, since the
    // controller doesn't play the decks while it is set.
    router.checking = true;
    m.controllers.onClose();
    EXPECT_FALSE (router.checking.load());
    EXPECT_EQ (m.status, "CHECK stopped: the controller plays the decks again");
    m.showControllers (true);
    m.thanksButton.onClick();
    EXPECT_FALSE (m.controllers.isVisible());
    EXPECT_TRUE (m.thanks.isVisible());

    // and it ends a running LEARN first
    m.thanks.setVisible (false);
    // The overlay and the router's flag are separate pieces of state, so both are set here and
    // both must be cleared by the click.
    m.learnOverlay->setVisible (true);
    router.learning = true;
    m.thanksButton.onClick();
    EXPECT_FALSE (router.learning.load());
    EXPECT_FALSE (m.learnOverlay->isVisible());
    EXPECT_TRUE (m.thanks.isVisible());
}

TEST_F (MainWindowTest, SkinChangeReachesButtonSettingsAndMenu)
{
    auto& m = open();
    const int generation = look::skinGeneration();
    const int cromo = look::skinNamed ("CROMO");
    ASSERT_GT (cromo, 0);
    // Counts are compared with their values before the change, because opening the window may
    // already have rebuilt the lists.
    const int lists = m.browser.listRebuilds;
    m.setSkin (cromo);
    EXPECT_EQ (look::skinIndex(), cromo);
    EXPECT_EQ (look::skinGeneration(), generation + 1);
    EXPECT_EQ (m.skinButton.getButtonText(), "SKIN: CROMO");
    EXPECT_EQ (settings->getValue ("skin"), "CROMO");
    EXPECT_EQ (m.browser.listRebuilds, lists + 1);
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId), look::pal().background);

    int items = 0;
    const auto menu = m.skinMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Item IDs are the skin index plus one, as JUCE reserves 0 for a menu closed without a
        // choice.
        const int index = item.itemID - 1;
        EXPECT_EQ (item.isTicked, index == cromo) << index;
        EXPECT_TRUE (item.text.startsWith (look::skinName (index) + "   ")) << item.text;
        ++items;
    }
    EXPECT_EQ (items, (int) look::skins().size());

    // An index past the end selects the last skin instead of being refused.
    m.setSkin (99);
    EXPECT_EQ (look::skinIndex(), (int) look::skins().size() - 1);
}

// Painted pixels: the ground, and the MASTER box filled only with a master deck.
TEST_F (MainWindowTest, MasterBoxTextsAndFill)
{
    auto& m = open();
    // A pick of -1 means automatic choice and a master deck of -1 means there is none; the label
    // follows the first and the reading the second.
    engine.masterPick = -1;
    engine.masterDeck = -1;
    EXPECT_EQ (m.masterLabel(), "MASTER AUTO");
    EXPECT_EQ (m.masterReading(), "--");
    // The sample point has to miss the box's texts, since its colour is compared with the bare
    // background and then with the tint.
    const auto inside = m.masterArea.getCentre().translated (-20, 8);
    auto picture = test::pictureOf (m);
    EXPECT_EQ (picture.getPixelAt (inside.x, inside.y), look::pal().background);

    engine.masterPick = 1;
    engine.masterDeck = 1;
    engine.decks[1].status.bpm = 124.0;
    EXPECT_EQ (m.masterLabel(), "MASTER");
    EXPECT_EQ (m.masterReading(), "2  124.0");
    picture = test::pictureOf (m);
    // Alpha 0x29 is 41 of 255, so the deck colour covers the background at about 16 percent. The
    // tolerance of 2 per channel allows for rounding in the blend.
    const auto tinted = look::pal().background.overlaidWith (look::pal().deck2.withAlpha ((juce::uint8) 0x29));
    const auto pixel = picture.getPixelAt (inside.x, inside.y);
    EXPECT_NEAR (pixel.getRed(), tinted.getRed(), 2);
    EXPECT_NEAR (pixel.getGreen(), tinted.getGreen(), 2);
    EXPECT_NEAR (pixel.getBlue(), tinted.getBlue(), 2);
    test::keepPicture (picture, "main-window-master-2.png");

    engine.masterDeck = 7; // out of range: the colour and reading of deck 4
    engine.decks[3].status.bpm = 90.0;
    // The deck looked up is limited to the last one, but the printed number is still masterDeck +
    // 1, hence 8 beside the tempo of deck 4.
    EXPECT_EQ (m.masterReading(), "8  90.0");
    engine.cpuLoad = 0.07f;
    EXPECT_EQ (m.cpuReading(), "CPU 7%");
}

TEST_F (MainWindowTest, StatusLineAgesAfterEightSeconds)
{
    juce::uint32 now = 1000;
    auto& m = open();
    m.millis = [&] { return now; };
    m.say ("recorded 1:05 to VARGENTO.wav");
    EXPECT_EQ (m.statusTime, 1000u);
    EXPECT_EQ (m.statusText(), "recorded 1:05 to VARGENTO.wav");
    // The message was said at 1000. At 8999 it is 7999 ms old and still fresh; at 9000 it is
    // exactly 8000 ms old and turns quiet. The words themselves stay.
    for (auto [at, fresh] : { std::pair { 1000u, true }, { 8999u, true }, { 9000u, false }, { 60000u, false } })
    {
        now = at;
        EXPECT_EQ (m.statusColour(), fresh ? look::pal().text : look::pal().quiet()) << at;
        EXPECT_EQ (m.statusText(), "recorded 1:05 to VARGENTO.wav");
    }
    // and that is the colour its words are painted in
    const auto pixelsOf = [&m] (juce::Colour colour) {
        const auto picture = test::pictureOf (m);
        int count = 0;
        for (int y = m.statusArea.getY(); y < m.statusArea.getBottom(); ++y)
            for (int x = m.statusArea.getX(); x < m.statusArea.getX() + 200; ++x)
                count += picture.getPixelAt (x, y) == colour ? 1 : 0;
        return count;
    };
    now = 8999;
    EXPECT_GT (pixelsOf (look::pal().text), 20);
    now = 9000;
    EXPECT_EQ (pixelsOf (look::pal().text), 0);
    EXPECT_GT (pixelsOf (look::pal().quiet()), 20);

    // across the counter's wrap the age is still counted right
    now = 0xFFFFF000u;
    m.say ("wrapped");
    // Unsigned subtraction gives 0x100 - 0xFFFFF000 = 0x1100, or 4352 ms, which is below 8000.
    // Comparing the two times directly would go wrong here, as the later one is the smaller
    // number.
    now = 0x00000100u;
    EXPECT_EQ (m.statusColour(), look::pal().text);

    // the whole text is the status line's tooltip, and only there
    m.say (juce::String::repeatedString ("a long line ", 40));
    EXPECT_EQ (m.tooltipAt (m.statusArea.getCentre()), m.status);
    EXPECT_EQ (m.tooltipAt (m.masterArea.getCentre()), "");
}

TEST_F (MainWindowTest, RouterMessagesReachTheStatusLine)
{
    auto& m = open();
    ASSERT_TRUE (router.onUi != nullptr);
    router.onUi (Router::Ui::message, 0, 0, "no map for this controller: LEARN binds its controls");
    EXPECT_EQ (m.status, "no map for this controller: LEARN binds its controls");
    router.onUi (Router::Ui::learned, 0, 0, "deck.play = note 11 ch 1");
    EXPECT_EQ (m.status, "learned deck.play = note 11 ch 1");
    addPort ("RIG");
    router.onUi (Router::Ui::portsChanged, 0, 0, {});
    // A port change rebuilds the rows even though the panel was never opened in this test.
    EXPECT_EQ (m.controllers.rows.size(), 1u);
    // A kind the window doesn't handle must leave the status line untouched.
    router.onUi ((Router::Ui) 12, 0, 0, "ignored");
    EXPECT_EQ (m.status, "learned deck.play = note 11 ch 1");

    // the views' status texts end there too
    m.decks[1]->onSay ("deck 2: can't read x.mp3");
    EXPECT_EQ (m.status, "deck 2: can't read x.mp3");
    m.rightBrowser.onSay ("IMPORT: reading ...");
    EXPECT_EQ (m.status, "IMPORT: reading ...");
}

TEST_F (MainWindowTest, DestructionClearsTheCallbacksOfWhatOutlivesIt)
{
    open();
    // The test installs this callback itself, so the window must clear it even when it is not the
    // one that set it.
    router.onLearned = [] (const juce::String&, const std::vector<Binding>&, const std::vector<Binding>&) {};
    ASSERT_TRUE (router.onUi != nullptr && library.onChange != nullptr);
    // Router and library live on after this; a callback left in them would still refer to the
    // destroyed window.
    main = nullptr;
    EXPECT_TRUE (router.onUi == nullptr);
    EXPECT_TRUE (router.onLearned == nullptr);
    EXPECT_TRUE (library.onChange == nullptr);
}

TEST_F (MainWindowTest, LibraryAndFolderChangesRebuildTheShownBrowsersLists)
{
    auto& m = open();
    const int a = m.browser.listRebuilds, b = m.rightBrowser.listRebuilds, c = m.digBrowser.listRebuilds;
    library.onChange();
    EXPECT_EQ (m.browser.listRebuilds, a + 1);
    EXPECT_EQ (m.rightBrowser.listRebuilds, b + 1);
    EXPECT_EQ (m.digBrowser.listRebuilds, c);   // the hidden DIG browser waits until it is shown

    library.folders = { "/music/one", "/music/two" };
    m.rightBrowser.onFoldersChanged();
    // Folders are stored as one value, a path per line.
    EXPECT_EQ (settings->getValue ("folders"), "/music/one\n/music/two");
    EXPECT_EQ (m.browser.listRebuilds, a + 2);
    m.showDig (true);
    // Showing the DIG window makes up for the change it missed while hidden, with a single
    // rebuild.
    EXPECT_EQ (m.digBrowser.listRebuilds, c + 1);
    library.onChange();
    EXPECT_EQ (m.digBrowser.listRebuilds, c + 2);
    m.showDig (false);

    library.folders = {};
    m.browser.onFoldersChanged();
    // An empty folder list is stored as an empty value, not as a missing key. Were the key absent,
    // the next line would get "unset", and no folders could not be told from never chosen.
    EXPECT_TRUE (settings->containsKey ("folders"));
    EXPECT_EQ (settings->getValue ("folders", "unset"), "");
}

// Every browser's list is rebuilt at once after a quiet spell, then at most
// once per 500 ms however many changes arrive.
TEST_F (MainWindowTest, ABurstOfLibraryChangesFiltersEachBrowserOnce)
{
    auto& m = open();
    // A hidden DIG browser skips library changes, so it must be shown for its count to mean
    // anything.
    m.showDig (true);
    // Starting a second ahead of the real counter puts any rebuild done while opening more than
    // 500 ms in the past, so the first change passes the gate at once.
    double now = juce::Time::getMillisecondCounterHiRes() + 1000.0;
    auto clock = [&now] { return now; };
    for (auto* b : { &m.browser, &m.rightBrowser, &m.digBrowser })
        b->listGate.clock = clock;
    int before[3] = { m.browser.filterRuns(), m.rightBrowser.filterRuns(), m.digBrowser.filterRuns() };

    // The first change filters at once; the other 49 fall within the next 98 ms, inside the 500 ms
    // spell, and are held back.
    for (int i = 0; i < 50; ++i, now += 2.0)   // 50 changes within 100 ms
        library.changed();
    EXPECT_LE (m.browser.filterRuns() - before[0], 1);
    EXPECT_LE (m.rightBrowser.filterRuns() - before[1], 1);
    EXPECT_LE (m.digBrowser.filterRuns() - before[2], 1);
    // The upper limits above would also hold if nothing had been filtered, so this pins the count
    // to exactly one.
    EXPECT_EQ (m.browser.filterRuns() - before[0], 1);
    m.showDig (false);
}

TEST_F (MainWindowTest, DigBrowserHearsThePreviewState)
{
    auto& m = open();
    EXPECT_EQ (m.digBrowser.listenFile(), juce::File());
    EXPECT_EQ (m.digBrowser.listenPosition(), -1.0);
    auto track = std::make_shared<Track>();
    track->file = juce::File ("/music/heard.wav");
    engine.listenTrack = track;
    engine.listening = true;
    engine.listenFraction = 0.4;
    EXPECT_EQ (m.digBrowser.listenFile(), track->file);
    // The position is given only while the listening flag is set and is -1 otherwise; the file
    // comes from the track and doesn't depend on the flag.
    EXPECT_EQ (m.digBrowser.listenPosition(), 0.4);
    m.digBrowser.onStopListen();
    EXPECT_FALSE (engine.listening.load());
    EXPECT_EQ (m.digBrowser.listenPosition(), -1.0);
    EXPECT_EQ (m.digBrowser.listenFile(), track->file);   // kept after STOP
    EXPECT_TRUE (m.browser.listenFile == nullptr);         // only DIG previews
}

// Linux has Ctrl where the Mac has Cmd: no text of the frame names the Mac key.
TEST_F (MainWindowTest, TextsNameNoMacKey)
{
    auto& m = open();
    const juce::String cmd (juce::CharPointer_UTF8 ("\xe2\x8c\x98"));
    for (auto* b : { &m.recButton, &m.controllersButton, &m.audioButton, &m.thanksButton, &m.twoDecksButton,
                     &m.fourDecksButton, &m.sideBrowsersButton, &m.skinButton, &m.digButton })
    {
        EXPECT_FALSE (b->getTooltip().contains (cmd) || b->getTooltip().contains ("Cmd")) << b->getButtonText();
        EXPECT_FALSE (b->getTooltip().isEmpty()) << b->getButtonText();
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and A is
    // one.
    EXPECT_TRUE (m.skinButton.getTooltip().contains (juce::CharPointer_UTF8 ("MEDIOD\xc3\x8d" "A")));
}

// Lamps are palette roles, so they follow the skin; AUDIO, THANK YOU and SKIN have none.
TEST_F (MainWindowTest, HeaderLampsFollowTheSkin)
{
    auto& m = open();
    // lampOf() returns this fallback for a button without a lamp, so it must differ from the
    // palette colours for a missing lamp to be noticed.
    const juce::Colour none (0x12345678);
    for (int skin : { 0, look::skinNamed ("NORDLYS") })
    {
        m.setSkin (skin);
        // Taken after setSkin(), so that the expected colours are those of the skin just chosen.
        const auto& p = look::pal();
        EXPECT_EQ (look::lampOf (m.recButton, none), p.alarm);
        EXPECT_EQ (look::lampOf (m.controllersButton, none), p.deck1);
        EXPECT_EQ (look::lampOf (m.twoDecksButton, none), p.deck1);
        EXPECT_EQ (look::lampOf (m.fourDecksButton, none), p.deck1);
        EXPECT_EQ (look::lampOf (m.sideBrowsersButton, none), p.deck1);
        EXPECT_EQ (look::lampOf (m.digButton, none), p.deck2);
        for (auto* b : { &m.audioButton, &m.thanksButton, &m.skinButton })
            EXPECT_EQ (look::lampOf (*b, none), none) << b->getButtonText();
    }
}

// TARN in the quiet colour on the plate's left half, VARGENTO bright on its right.
TEST_F (MainWindowTest, WordmarkOnItsPlate)
{
    auto& m = open();
    const auto picture = test::pictureOf (m);
    const auto plate = m.wordmarkArea;
    // Counts exact colour matches, so the blended edges of the letters drop out and the thresholds
    // can stay low.
    const auto count = [&] (juce::Colour colour, int from, int to) {
        int n = 0;
        for (int y = plate.getY(); y < plate.getBottom(); ++y)
            for (int x = from; x < to; ++x)
                n += picture.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    };
    // The plate is split 70 pixels from its left edge; no bright pixel may fall before that point.
    const int middle = plate.getX() + 70;
    EXPECT_GT (count (look::pal().quiet(), plate.getX(), middle), 10);
    EXPECT_EQ (count (look::pal().bright, plate.getX(), middle), 0);
    EXPECT_GT (count (look::pal().bright, middle, plate.getRight()), 10);
    test::keepPicture (picture.getClippedImage (m.getLocalBounds().removeFromTop (70)), "main-window-header.png");
}

} // namespace
} // namespace corandel
