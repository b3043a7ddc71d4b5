#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "window/LearnOverlay.h"

namespace corandel
{
namespace
{

bool isZ (int code)
{
    return code == 'z' || (code <= 255 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'z');
}

// With Shift already down, X names the Alt key Meta, which JUCE does not
// count as Alt; the key itself is still down, and JUCE keeps each key's state.
// Its Linux codes for X's function-key page are the keysym's low byte with
// this flag (how it spells juce::KeyPress::leftKey too).
constexpr int kX11FunctionKey = 0x10000000;
constexpr int kAltLeft = kX11FunctionKey | 0xe9, kAltRight = kX11FunctionKey | 0xea;

bool altHeld (const juce::ModifierKeys& mods)
{
#if JUCE_LINUX
    if (mods.isShiftDown() && ! mods.isAltDown())
        return juce::KeyPress::isKeyCurrentlyDown (kAltLeft) || juce::KeyPress::isKeyCurrentlyDown (kAltRight);
#endif
    return mods.isAltDown();
}

} // namespace

// Keys that no child used. Ctrl stands for Cmd here (JUCE's command modifier).
bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
    const bool four = deckCount == 4 && altHeld (mods);

    if (code == juce::KeyPress::escapeKey && plain)
        return escape();
    if (isZ (code) && mods.isCommandDown() && ! mods.isAltDown())
    {
        if (mods.isShiftDown())
            applyAgain();
        else
            takeBack();
        return true;
    }
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && plain)
    {
        activeBrowser->moveSelection (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }
    if (code == juce::KeyPress::leftKey && mods.isShiftDown())
    {
        browser.loadSelected (four ? 2 : 0, false);
        return true;
    }
    if (code == juce::KeyPress::rightKey && mods.isShiftDown())
    {
        (sideBrowsers ? rightBrowser : browser).loadSelected (four ? 3 : 1, false);
        return true;
    }
    return false;
}

// Esc leaves one thing at a time: LEARN, then the controllers panel, then GRID EDIT.
bool MainComponent::escape()
{
    if (learnOverlay->isVisible())
    {
        learn (false);
        return true;
    }
    if (controllersShown)
    {
        showControllers (false);
        return true;
    }
    bool left = false;
    for (auto& deck : decks)
        left = deck->lockGrid() || left;
    return left;
}

void MainComponent::handleRouterUi (Router::Ui kind, int i, double x, const juce::String& text)
{
    const bool deckIndex = i >= 0 && i <= 3;
    switch (kind)
    {
        case Router::Ui::tap:
            if (deckIndex)
                decks[(size_t) i]->tapped();
            break;
        case Router::Ui::gridSnap:
            if (deckIndex)
                decks[(size_t) i]->snapGrid();
            break;
        case Router::Ui::browseTurn: activeBrowser->moveSelection ((int) x); break;
        case Router::Ui::browsePress:
        case Router::Ui::browseBack: toggleBrowserFocus(); break;
        case Router::Ui::load:
        case Router::Ui::loadShift:
            (i % 2 != 0 && sideBrowsers ? rightBrowser : browser).loadSelected (i, kind == Router::Ui::loadShift);
            break;
        case Router::Ui::message: say (text); break;
        case Router::Ui::learned:
            say ("learned " + text);
            learnOverlay->selected = nullptr;
            learnOverlay->text = "learned: " + text + ".   Click the next control, or DONE or Esc";
            learnOverlay->repaint();
            break;
        case Router::Ui::portsChanged: controllers.rebuild(); break;
        case Router::Ui::padMode:      // the deck panels read the pad modes themselves
        case Router::Ui::checkHeard:   // the controllers panel polls the CHECK
        default: break;
    }
}

// The controller's browse button: into the track table, or from it to the side list.
void MainComponent::toggleBrowserFocus()
{
    auto& table = activeBrowser->table;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != &table && ! table.isParentOf (focused))
        table.grabKeyboardFocus();
    else
        activeBrowser->sideList.grabKeyboardFocus();
}

juce::PopupMenu MainComponent::masterMenu() const
{
    juce::PopupMenu menu;
    const bool autoPick = engine.masterPick.load() < 0;
    menu.addSectionHeader ("MASTER: the deck every SYNC follows");
    menu.addItem (100, "AUTO: it passes to the deck playing", true, autoPick);
    for (int n = 1; n <= deckCount; ++n)
        menu.addItem (n, "deck " + juce::String (n), engine.decks[(size_t) n - 1].status.loaded.load(),
                      ! autoPick && engine.masterDeck.load() == n - 1);
    return menu;
}

void MainComponent::showMasterMenu()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    masterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (masterArea)),
                                [safe] (int result) { masterChosen (safe, result); });
}

void MainComponent::masterChosen (juce::Component::SafePointer<MainComponent> window, int result)
{
    if (window == nullptr || result == 0)
        return;
    if (result == 100)
        window->engine.send (Command::make (Cmd::master, 0, -1.0));
    else if (result >= 1 && result <= 4)
        window->engine.send (Command::make (Cmd::master, result - 1, 0.0));
}

} // namespace corandel
