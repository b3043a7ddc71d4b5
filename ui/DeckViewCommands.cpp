/*
 * Turns pad presses, nudging, SYNC menu choices and drops on a deck panel into engine commands and
 * callbacks. Which command goes out depends on the router's pad mode, the engine's status and the
 * Shift key. State carried from a press to its release is the mode recorded for the pad and the
 * nudge direction with its start time. Drops pass through droppedFile, which filters them, and
 * then load, which hands the file to onLoad.
 */
#include "ui/DeckView.h"

#include "control/Actions.h"

#include <cmath>

namespace corandel::ui
{
// Modes 1 and 3 act on the press only, mode 2 needs both ends, and mode 0 sends its release even
// when Shift cleared the cue on the way down. A release with no recorded press falls back to the
// router's present mode.
void DeckView::padPressed (int pad, bool down, bool shift)
{
    if (pad < 0 || pad > 7)
        return;
    const auto p = (size_t) pad;
    int mode = router.padMode[deck].load();
    if (down)
        pressedMode[p] = mode;
    else if (pressedMode[p] >= 0)
        mode = std::exchange (pressedMode[p], -1);
    if (mode < 0 || mode > 3)
        return;   // a controller-only mode: sampler, fx, keyshift, stems

    if (mode == 1 && down)
    {
        // A pad whose length matches loopBeats ends the loop instead of setting it again. For 4
        // beats the margin is 0.02 * 4 + 0.001 = 0.081, so 3.95 still counts as 4.
        const double b = kLoopBeats[p];
        if (loopBeats > 0 && std::abs (loopBeats - b) < 0.02 * b + 0.001)
            send (Cmd::loopExit);
        else
            send (Cmd::loopAuto, b);
    }
    else if (mode == 2)
    {
        send (down ? Cmd::rollStart : Cmd::rollEnd, kRollBeats[p]);
    }
    else if (mode == 3 && down)
    {
        send (Cmd::beatJump, kJumpBeats[p]);
    }
    else if (mode == 0 && ! down)
    {
        send (Cmd::hotCueRelease, 0, pad);
    }
    else if (mode == 0 && ! shift)
    {
        send (Cmd::hotCuePress, 0, pad);
    }
    else if (mode == 0)
    {
        // Read before the clear is sent, because onHotCueCleared is handed the old position. A
        // negative one stops here, with nothing sent or said.
        const double h = status().hot[p].load();
        if (h < 0)
            return;
        send (Cmd::hotCueClear, 0, pad);
        if (onHotCueCleared)
            onHotCueCleared (pad, h);
        if (onSay)
            onSay ("hot cue " + juce::String (pad + 1) + " cleared.  Ctrl+Z brings it back.");
    }
}

void DeckView::nudgePressed (int dir)
{
    nudgeDir = dir;
    nudgeStart = clock();
    nudgeTick();
}

void DeckView::nudgeReleased()
{
    nudgeDir = 0;
    send (Cmd::nudge, 0);
}

void DeckView::nudgeTick()
{
    if (nudgeDir == 0)
        return;
    // The clock counts milliseconds, held is in seconds: the amount starts at 0.02, is 0.0867
    // after one second and stays at 0.12 from about 1.5 s on. Shift keeps it at 0.01 however long
    // the press.
    const double held = (clock() - nudgeStart) / 1000.0;
    const double amount = juce::ModifierKeys::currentModifiers.isShiftDown()
                              ? 0.01
                              : std::min (0.02 + 0.0667 * held, 0.12);
    send (Cmd::nudge, amount * nudgeDir);
}

void DeckView::visibilityChanged()
{
    // hidden, the refresh stops and the button may never see its mouse-up
    if (! isVisible() && nudgeDir != 0)
        nudgeReleased();
}

juce::PopupMenu DeckView::syncMenuItems() const
{
    const auto& s = status();
    const bool tempoOnly = s.tempoOnly.load();
    const int pick = engine.masterPick.load();
    juce::PopupMenu menu;
    menu.addSectionHeader ("SYNC on deck " + juce::String (deck + 1));
    menu.addItem (1, "BEAT: the tempo and the beats lined up", true, ! tempoOnly);
    menu.addItem (2, "TEMPO only: the beats left where you put them", true, tempoOnly);
    menu.addSeparator();
    menu.addItem (3, s.sync.load() ? "SYNC off" : "SYNC on", true, false);
    // A deck that is master while AUTO is on gets no tick here; the tick is then on the AUTO item
    // below.
    menu.addItem (4, "make deck " + juce::String (deck + 1) + " the MASTER", true, s.isMaster.load() && pick >= 0);
    menu.addItem (5, "MASTER: AUTO (passes to the deck playing)", true, pick < 0);
    return menu;
}

void DeckView::syncMenu()
{
    juce::Component::SafePointer<DeckView> panel (this);
    syncMenuItems().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&sync),
                                   [panel] (int result) { syncChosen (panel, result); });
}

void DeckView::syncChosen (juce::Component::SafePointer<DeckView> panel, int result)
{
    if (panel == nullptr)
        return;
    auto& v = *panel;
    // These numbers are the item ids of syncMenuItems, so the two must change together.
    switch (result)
    {
        case 1: v.send (Cmd::syncMode, 0); break;
        case 2: v.send (Cmd::syncMode, 1); break;
        case 3: v.send (v.status().sync.load() ? Cmd::syncOff : Cmd::syncOn); break;
        case 4: v.send (Cmd::master, 0); break;
        case 5: v.send (Cmd::master, -1); break;
        default: break;
    }
}

juce::File droppedFile (const juce::String& text)
{
    const auto path = text.trim();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};
    const juce::File file (path);
    // A folder fails existsAsFile and comes back as the empty File, which load ignores.
    return file.existsAsFile() ? file : juce::File();
}

void DeckView::load (const juce::File& file)
{
    if (file != juce::File() && onLoad)
        onLoad (file, juce::ModifierKeys::currentModifiers.isShiftDown());
}

void DeckView::itemDragEnter (const SourceDetails&) { dragOver = true; repaint(); }
void DeckView::itemDragExit (const SourceDetails&) { dragOver = false; repaint(); }
void DeckView::fileDragEnter (const juce::StringArray&, int, int) { dragOver = true; repaint(); }
void DeckView::fileDragExit (const juce::StringArray&) { dragOver = false; repaint(); }

void DeckView::itemDropped (const SourceDetails& details)
{
    dragOver = false;
    repaint();
    load (droppedFile (details.description.toString()));
}

void DeckView::filesDropped (const juce::StringArray& files, int, int)
{
    dragOver = false;
    repaint();
    if (! files.isEmpty())
        load (droppedFile (files[0]));
}
} // namespace corandel::ui
