/*
 * Assembles the application window and switches its modes. The constructor builds the views, then
 * hangs their callbacks, then restores the saved decks, skin and browsers, because the setters for
 * these reach into the views and lay them out. The same setters serve the header buttons and write
 * their setting as they go, so the arrangement is kept without a separate save. LEARN, the
 * controllers panel and the credits page make way for each other in part: openCredits closes the
 * other two, and showControllers closes the credits. Messages from the views arrive in say, which
 * feeds the status line.
 */
#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "window/DigWindow.h"
#include "window/LearnOverlay.h"
#include "window/TimingLine.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace corandel
{
namespace
{

juce::String skinTooltip()
{
    // The literal is split after \x8d because a hex escape takes in every hex digit that follows
    // it, and the A is one.
    return juce::String (juce::CharPointer_UTF8 (
        "SKIN: the colours of the night (NOCHE, LETRERO, CROMO, ESTROBO, NORDLYS) or the day (MEDIOD\xc3\x8d" "A)"));
}

} // namespace

MainComponent::MainComponent (Engine& e, Library& l, Router& r, juce::AudioDeviceManager& d,
                              juce::PropertiesFile& s)
    : engine (e), library (l), router (r), deviceManager (d), settings (s),
      mixer (e), browser (l, e), rightBrowser (l, e), digBrowser (l, e), controllers (r)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);   // paint fills the whole window with the background first
    // All four decks are built whatever the setting says, and stay hidden until setDecks shows
    // them. A hidden deck therefore keeps its view and its state, and switching between 2 and 4
    // only changes visibility.
    for (int i = 0; i < 4; ++i)
    {
        auto& wave = waves[(size_t) i];
        wave = std::make_unique<LaneWave> (engine, i);
        wave->strip = true;
        wave->onGridMovedClick = [this, i] { decks[(size_t) i]->gridBack(); };
        decks[(size_t) i] = std::make_unique<DeckPanel> (engine, router, i);
        addChildComponent (*wave);
        addChildComponent (*decks[(size_t) i]);
    }
    addAndMakeVisible (mixer);
    addAndMakeVisible (browser);
    addChildComponent (controllers);
    learnOverlay = std::make_unique<LearnOverlay> (*this);
    addChildComponent (*learnOverlay);
    addChildComponent (thanks);

    setUpButtons();
    addChildComponent (rightBrowser);
    rightBrowser.setSide (1);
    browser.onActivated = [this] { activeBrowser = &browser; };
    rightBrowser.onActivated = [this] { activeBrowser = &rightBrowser; };
    digBrowser.setDig (true);
    wirePreview();
    digBrowser.onActivated = [this] { activeBrowser = &digBrowser; };
    for (auto* b : { &recButton, &controllersButton, &audioButton, &thanksButton, &twoDecksButton,
                     &fourDecksButton, &sideBrowsersButton, &skinButton, &digButton })
        addAndMakeVisible (b);

    wireViews();
    // Needs everything above: the setters it calls use the decks, waves, browsers and buttons
    // without null checks. The size comes after it, so the first layout at full size already has
    // the restored arrangement.
    readArrangement();
    setSize (1440, 920);
    startTimer (16);
}

MainComponent::~MainComponent()
{
    stopTimer();
    // The router and the library are only referenced here, and these callbacks capture this; left
    // in place, they could call into a destroyed window.
    router.onUi = nullptr;
    router.onLearned = nullptr;
    library.onChange = nullptr;
    // An open sound-card dialog works on the device manager, which goes soon
    // after this window, and no message loop runs any more to close it.
    if (auto* dialog = audioDialog.getComponent())
        delete dialog;
}

void MainComponent::setUpButtons()
{
    const auto& p = look::pal();
    look::setLamp (recButton, p.alarm);
    look::setLamp (controllersButton, p.deck1);
    look::setLamp (twoDecksButton, p.deck1);
    look::setLamp (fourDecksButton, p.deck1);
    look::setLamp (sideBrowsersButton, p.deck1);
    look::setLamp (digButton, p.deck2);

    recButton.setTooltip ("REC: the master, as it sounds, to a WAV in Music / TARN CORANDEL / Recordings");
    controllersButton.setTooltip ("what is plugged in, its map, LEARN and CHECK");
    audioButton.setTooltip ("the sound card: a controller with its own (4 outputs) puts the phones on 3/4");
    thanksButton.setTooltip ("the people behind TARN");
    twoDecksButton.setTooltip ("2 decks on the screen (decks 3 and 4 keep playing when they are hidden)");
    fourDecksButton.setTooltip (kFourDecksTip);
    sideBrowsersButton.setTooltip ("SIDE BROWSERS: a tall browser at each side, its own folders, crates and search: "
                                   "the left one for decks 1 + 3, the right one for decks 2 + 4. Again: one library "
                                   "under the decks.");
    skinButton.setTooltip (skinTooltip());
    digButton.setTooltip ("DIG: the browser in a window of its own (put it on another screen): big rows, the picked "
                          "track big, and LISTEN in the headphones (space) while you dig. Again or Esc: closes it");

    recButton.onClick = [this] { toggleRecording(); };
    controllersButton.onClick = [this] { showControllers (! controllersShown); };
    audioButton.onClick = [this] { openAudioDialog(); };
    thanksButton.onClick = [this] { openCredits(); };
    twoDecksButton.onClick = [this] { setDecks (2); };
    fourDecksButton.onClick = [this] { setDecks (4); };
    sideBrowsersButton.onClick = [this] { setSideBrowsers (! sideBrowsers); };
    skinButton.onClick = [this] { showSkinMenu(); };
    digButton.onClick = [this] { toggleDig(); };
}

void MainComponent::wireViews()
{
    for (auto& deck : decks)
    {
        // The decks have no access to the library of their own through this window: they ask for a
        // file's tags through this callback.
        deck->tagsFor = [this] (const juce::File& file) { return library.tagsFor (file); };
        deck->onSay = [this] (const juce::String& text) { say (text); };
    }
    for (auto* b : { &browser, &rightBrowser, &digBrowser })
    {
        b->onSay = [this] (const juce::String& text) { say (text); };
        b->onFoldersChanged = [this] { foldersChanged(); };
    }
    wireSteps();
    library.onChange = [this] { libraryChanged(); };
    controllers.onClose = [this] { showControllers (false); };
    controllers.onLearn = [this] (bool on) { learn (on); };
    // The lamp needs both conditions: after LEARN is switched on the overlay is up before a
    // control has been picked, and the router may be armed while the overlay is hidden.
    controllers.learnLit = [this] { return learnOverlay->isVisible() || router.learning.load(); };
    router.onUi = [this] (Router::Ui kind, int i, double x, const juce::String& text) {
        handleRouterUi (kind, i, x, text);
    };
}

void MainComponent::readArrangement()
{
    // Heights are limited on reading, so an edited or outdated setting cannot break the layout:
    // laneH2 = 300 becomes 220. The upper limits match laneHeightLimit, with less room per lane
    // for 4 decks.
    laneHeights[0] = juce::jlimit (28, 220, settings.getIntValue ("laneH2", 64));
    laneHeights[1] = juce::jlimit (28, 150, settings.getIntValue ("laneH4", 56));
    setDecks (settings.getIntValue ("decks", 2));
    const int skin = look::skinNamed (settings.getValue ("skin", "NOCHE"));
    // A skin name that is not known gives a negative index and falls back to the first skin.
    setSkin (skin < 0 ? 0 : skin);
    setSideBrowsers (settings.getBoolValue ("sideBrowsers", false));
}

void MainComponent::setDecks (int n)
{
    // There are just two layouts: a stored 3, 0 or negative number ends up as 2, and 7 as 4.
    deckCount = n >= 4 ? 4 : 2;
    for (int i = 0; i < 4; ++i)
    {
        waves[(size_t) i]->setVisible (i < deckCount);
        decks[(size_t) i]->setVisible (i < deckCount);
    }
    mixer.setDecks (deckCount);
    for (auto* b : { &browser, &rightBrowser, &digBrowser })
        b->setDecks (deckCount);
    // Sending a notification would click the buttons, and their onClick calls setDecks again.
    twoDecksButton.setToggleState (deckCount == 2, juce::dontSendNotification);
    fourDecksButton.setToggleState (deckCount == 4, juce::dontSendNotification);
    settings.setValue ("decks", deckCount);
    // Hiding a deck does not stop it, so the user is told where the sound comes from. The status
    // is read through atomics because it is shared with the engine.
    if (deckCount == 2 && (engine.decks[2].status.audible.load() || engine.decks[3].status.audible.load()))
        say ("decks 3 and 4 keep playing: 4 DECKS shows them again");
    resized();
    repaint();
}

void MainComponent::setSkin (int i)
{
    const int count = (int) look::skins().size();
    // skinIndex returns a reference to the one shared index, so this assignment changes the
    // palette that look::pal gives from here on. It has to come before apply and the change
    // messages below, whose receivers read the new colours.
    look::skinIndex() = juce::jlimit (0, count - 1, i);
    ++look::skinGeneration();
    if (auto* lf = dynamic_cast<look::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        lf->apply();
    const auto name = look::skinName (look::skinIndex());
    skinButton.setButtonText ("SKIN: " + name);
    // The name is stored, not the index, and readArrangement looks it up again, so a skin keeps
    // its setting when the list is reordered.
    settings.setValue ("skin", name);
    // Starts at the top-level window so that its own frame and background hear of the change too.
    // During construction there is no parent yet and top is this component itself.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
        top->sendLookAndFeelChange();
    sendLookAndFeelChange();
    // An open DIG window is a window of its own: its ground and its browser
    // follow the skin as well.
    if (digWindow != nullptr)
    {
        digWindow->setBackgroundColour (look::pal().background);
        digWindow->sendLookAndFeelChange();
        digWindow->repaint();
    }
    browser.refreshList();
    rightBrowser.refreshList();
    repaint();
}

void MainComponent::setSideBrowsers (bool on)
{
    sideBrowsers = on;
    browser.setSide (on ? 0 : -1);
    rightBrowser.setVisible (on);
    // The right browser has just been hidden, so it must not stay the one that further actions go
    // to.
    if (! on)
        activeBrowser = &browser;
    sideBrowsersButton.setToggleState (on, juce::dontSendNotification);
    settings.setValue ("sideBrowsers", on);
    resized();
    repaint();
}

void MainComponent::showControllers (bool show)
{
    // CHECK belongs to the panel: closing the panel while it runs would leave the controller cut
    // off from the decks with nothing on the screen to end it.
    if (! show && router.checking.load())
    {
        router.stopCheck();
        say ("CHECK stopped: the controller plays the decks again");
    }
    if (show && thanks.isVisible())
    {
        thanks.stopTimer();
        thanks.setVisible (false);
    }
    controllersShown = show;
    controllers.setVisible (show);
    controllersButton.setToggleState (show, juce::dontSendNotification);
    if (show)
    {
        controllers.rebuild();
        controllers.toFront (true);
    }
    else if (isShowing())
    {
        grabKeyboardFocus();
    }
    resized();
}

void MainComponent::say (const juce::String& text)
{
    status = text;
    // The message's age is counted from here; saying the same text again makes it fresh again.
    statusTime = millis();
    timing::said (text);
    repaint (statusArea.getIntersection (getLocalBounds()));
}

juce::String MainComponent::statusText() const
{
    return status.isEmpty() ? juce::String ("drop a track on a deck, or pick one in the library") : status;
}

juce::String MainComponent::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String MainComponent::tooltipAt (juce::Point<int> position) const
{
    // The status line is cut with an ellipsis when long: its tooltip holds it whole.
    return statusArea.contains (position) ? statusText() : juce::String();
}

juce::PopupMenu MainComponent::skinMenu() const
{
    juce::PopupMenu menu;
    const auto& all = look::skins();
    // Item ids start at 1 because a popup menu answers 0 when it is dismissed; showSkinMenu takes
    // the 1 off again, so id 3 picks skin 2.
    for (int i = 0; i < (int) all.size(); ++i)
        menu.addItem (i + 1, look::skinName (i) + "   " + juce::String (juce::CharPointer_UTF8 (all[(size_t) i].mood)),
                      true, i == look::skinIndex());
    return menu;
}

void MainComponent::showSkinMenu()
{
    // The menu answers later, when the window may be gone; the safe pointer is null by then, where
    // a captured this would dangle.
    juce::Component::SafePointer<MainComponent> safe (this);
    skinMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&skinButton), [safe] (int id) {
        if (safe != nullptr && id > 0)
            safe->setSkin (id - 1);
    });
}

void MainComponent::openAudioDialog()
{
    // One dialog at a time: a second press brings the open one forward. The safe pointer turns
    // null by itself once the dialog is deleted, so a closed one is opened anew.
    if (auto* open = audioDialog.getComponent())
    {
        open->toFront (true);
        return;
    }
    // No inputs, 2 to 4 outputs shown as stereo pairs, and no MIDI choices.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 0, 2, 4,
                                                                          false, false, true, false);
    selector->setSize (520, 380);
    juce::DialogWindow::LaunchOptions options;
    // The launch options take ownership of the selector, and the dialog deletes it along with
    // itself.
    options.content.setOwned (selector.release());
    options.dialogTitle = "TARN VARGENTO - the sound card";
    options.dialogBackgroundColour = look::pal().panel;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    audioDialog = options.launchAsync();
}

void MainComponent::learn (bool on)
{
    // Disarms the router before anything else, so a control moved after leaving is no longer
    // learned. This path also runs when the overlay is already hidden.
    if (! on)
    {
        router.stopLearning();
        learnOverlay->setVisible (false);
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    // Each start begins clean, without the last pick's text or outline. The router is not armed
    // here: that waits for a click in the overlay's mouseDown.
    learnOverlay->text = LearnOverlay::kPrompt;
    learnOverlay->selected = nullptr;
    learnOverlay->setBounds (getLocalBounds());
    learnOverlay->setVisible (true);
    // The right browser and the header buttons were added after the overlay and would otherwise
    // lie above it and take the clicks meant for it.
    learnOverlay->toFront (true);
    if (learnOverlay->isShowing())
        learnOverlay->grabKeyboardFocus();
}

void MainComponent::openCredits()
{
    // Both are closed first through their own functions, so that the router is disarmed and a
    // running CHECK is stopped, not just hidden under the page.
    if (learnOverlay->isVisible())
        learn (false);
    if (controllersShown)
        showControllers (false);
    thanks.showOver (*this);
}

} // namespace corandel
