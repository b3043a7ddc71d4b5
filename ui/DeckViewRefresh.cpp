// The panel brought in line with the engine on every second tick: toggles
// and texts set without notification (a refresh never sends a command),
// replaced only when they differ, and only the changing areas repainted.

#include "ui/DeckView.h"

#include "control/Actions.h"
#include "look/Palette.h"
#include "ui/Cover.h"
#include "ui/DeckViewTexts.h"
#include "ui/GridMoved.h"
#include "ui/TimeText.h"

#include <cmath>

namespace corandel::ui
{
namespace
{
// Pad i shows entry i and compares the playing loop with kLoopBeats[i], so these labels must keep
// that table's order.
constexpr std::array<const char*, 8> kLoopLabels { "1/4", "1/2", "1", "2", "4", "8", "16", "32" };
constexpr std::array<const char*, 8> kRollLabels { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4" };
constexpr std::array<const char*, 8> kJumpLabels { "-1", "+1", "-2", "+2", "-4", "+4", "-8", "+8" };

// A button's text and toggle state change (and repaint) only when they
// differ, so setting them on every refresh costs nothing; a tooltip is
// stored again on every call, so it is compared first.
void setTip (juce::SettableTooltipClient& c, const juce::String& tip)
{
    if (c.getTooltip() != tip)
        c.setTooltip (tip);
}
} // namespace

// Child controls are updated through their setters, while the areas the panel paints itself go
// through the Drawn lists. Those lists are built from the same text functions that painting uses,
// so they change when the visible result does.
void DeckView::refresh()
{
    nudgeTick();
    overview.refresh();
    wave.refresh();
    platter.refresh();

    const bool audible = status().audible.load();
    if (audible != lastAudible)
    {
        lastAudible = audible;
        // Only the strip with the playing bar needs painting; paintStill sees the changed flag and
        // rebuilds its image on the way.
        repaint (0, 0, getWidth(), 8);
    }
    refreshButtons();
    refreshTempo();
    refreshPads();
    // moved() stores the new list as it compares, so a true answer comes once per change and must
    // lead to a repaint. The first call is true as well, which gets the first drawing done.
    if (headerDrawn.moved (headerSignature()))
        repaint (headerArea);
    // The finished text is compared, not the number: going from 0.001 to 0.002 percent reads
    // "+0.00%" both times and repaints nothing.
    if (tempoDrawn.moved ({ textKey (tempoOffset (status().tempoPercent.load())), look::skinGeneration(),
                            tempoText.getWidth(), tempoText.getHeight() }))
        repaint (tempoText);
    double ms = 0, gridBpm = 0, heardBpm = 0;
    const bool moved = gridMovedBy (engine, deck, ms, gridBpm, heardBpm);
    const auto label = gridLabelText (moved, ms, gridBpm, heardBpm, gridEdit);
    if (gridDrawn.moved ({ textKey (label.text), label.deckColour, label.mono, look::skinGeneration(),
                           gridLabel.getWidth(), gridLabel.getHeight() }))
        repaint (gridLabel);
}

// Everything the header draws: the track and its cover and tags, the tempo,
// the times as their texts, the waiting load, the area and the skin.
DeckView::HeaderSignature DeckView::headerSignature() const
{
    const auto& s = status();
    const auto track = engine.trackOf (deck);
    const bool shown = track != nullptr && s.loaded.load();
    // Fills slots 0 to 5; the rest start at zero. The track is known by its address, with a null
    // pointer while none is shown, so a load or an unload changes the list.
    HeaderSignature v { look::skinIndex(), look::skinGeneration(), headerArea.getWidth(), headerArea.getHeight(),
                        pointerKey (shown ? track.get() : nullptr), textKey (loading) };
    // With no loaded track the header shows only the deck number and the waiting or empty text, so
    // tempo, times and tags are left out and cannot cause repaints.
    if (! shown)
        return v;
    const Tags tags = tagsFor ? tagsFor (track->file) : Tags();
    const double length = s.length.load(), position = s.position.load();
    v[6] = hasCover (track->file);
    v[7] = tags.colour;
    v[8] = tags.energy;
    v[9] = textKey (headerBpm (s.bpm.load()));
    v[10] = s.sync.load();
    v[11] = textKey (remainingText (length, position));
    // The warning has its own slot because it also depends on the audible flag: stopping the deck
    // can change the colour while the time reads the same.
    v[12] = remainingWarns (length, position, s.audible.load());
    v[13] = textKey (timeText (position, false));
    return v;
}

void DeckView::refreshButtons()
{
    const auto& s = status();
    const bool audible = s.audible.load(), queued = s.playQueued.load();
    // A queued start already lights the button, but its text stays "PLAY..." until the deck is
    // audible.
    play.setToggleState (audible || queued, juce::dontSendNotification);
    play.setButtonText (audible ? "PAUSE" : queued ? "PLAY..." : "PLAY");

    const bool synced = s.sync.load();
    sync.setToggleState (synced, juce::dontSendNotification);
    master.setToggleState (s.isMaster.load(), juce::dontSendNotification);

    const bool channelOn = engine.params.channels[(size_t) deck].on.load();
    on.setToggleState (channelOn, juce::dontSendNotification);
    on.setButtonText (channelOn ? "ON" : "OFF");
    gain.show (engine.params.channels[(size_t) deck].trim.load());

    const juce::String base = s.tempoOnly.load() ? "TEMPO" : "SYNC";
    const int follows = s.follows.load();
    // Decks count from 0 and are shown from 1: following deck 1 reads "SYNC > 2", or ">2" in short
    // form. A negative number means no deck is followed, so the plain word stays.
    if (synced && follows >= 0)
        sync.setButtonText (shortSync ? ">" + juce::String (follows + 1) : base + " > " + juce::String (follows + 1));
    else
        sync.setButtonText (base);

    cue.setToggleState (s.cueHeld.load(), juce::dontSendNotification);
    quantize.setToggleState (s.quantize.load(), juce::dontSendNotification);
    vinyl.setToggleState (s.vinyl.load(), juce::dontSendNotification);
    keyLock.setToggleState (s.keyLock.load(), juce::dontSendNotification);

    const bool looping = s.loopActive.load();
    for (auto* b : { &loopOut, &reloop, &loop4 })
        b->setToggleState (looping, juce::dontSendNotification);
    // IN is lit only between setting the start and setting the end of a loop; a negative point is
    // one that is not set.
    loopIn.setToggleState (! looping && s.loopIn.load() >= 0 && s.loopOut.load() < 0, juce::dontSendNotification);
}

void DeckView::refreshTempo()
{
    const auto& s = status();
    const double r = s.tempoRange.load();
    // The range is a fraction: 0.08 is shown as 8 %.
    range.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (juce::roundToInt (r * 100)) + "%");

    // never under the user's hand: the fader follows once it is let go
    if (tempo.isMouseButtonDown())
        return;
    // The fader runs against the tempo, so faster is negative: +4 % in a range of 0.08 gives -0.04
    // / 0.08 = -0.5. The lower bound of 0.01 prevents a division by zero, and an offset beyond the
    // range rests at the end stop.
    const double t = juce::jlimit (-1.0, 1.0, -(s.tempoPercent.load() / 100.0) / std::max (r, 0.01));
    // Smaller differences are ignored; with a range of 8 % that is 0.016 % of tempo.
    if (std::abs (t - tempo.getValue()) > 0.002)
        tempo.setValue (t, juce::dontSendNotification);
}

// Pads are rewritten only when the mode, the loop's length or a hot cue has changed since the last
// rewrite; otherwise the early return leaves them alone.
void DeckView::refreshPads()
{
    const auto& s = status();
    const int m = router.padMode[(size_t) deck].load();
    const double bpm = s.gridBpm.load();
    // Seconds become beats: a loop of 2 s at 120 BPM is 2 * 120 / 60 = 4. Without an active loop
    // or a usable grid tempo it is 0, which lights no loop pad.
    const double lb = s.loopActive.load() && bpm > 1 ? (s.loopOut.load() - s.loopIn.load()) * bpm / 60.0 : 0.0;

    bool relabel = m != lastMode;
    // The comparison is with the last accepted length, so slow drift adds up until it passes the
    // limit instead of going unseen.
    if (std::abs (lb - loopBeats) > 0.001)
    {
        loopBeats = lb;
        relabel = true;
    }
    for (size_t i = 0; i < 8; ++i)
        relabel = relabel || s.hot[i].load() != hotSeen[i];
    if (! relabel)
        return;

    lastMode = m;
    // A mode above 3 matches none of the four buttons and leaves them all unlit.
    for (size_t i = 0; i < 4; ++i)
        modeButtons[i].setToggleState (m == (int) i, juce::dontSendNotification);
    for (size_t i = 0; i < 8; ++i)
    {
        auto& pad = pads[i];
        // Read once, so the remembered value is the one the label shows; a cue changed just
        // afterwards is caught by the next refresh.
        const double h = s.hot[i].load();
        hotSeen[i] = h;
        const juce::String number (i + 1);
        switch (m)
        {
            case 0:
                pad.setButtonText (h >= 0 ? number + "  " + timeText (h, true) : number);
                pad.setToggleState (h >= 0, juce::dontSendNotification);
                setTip (pad, h >= 0 ? "hot cue " + number + ": press to jump there. SHIFT-click clears it."
                                    : "hot cue " + number + ": empty. Press to set it here.");
                break;
            case 1:
            {
                const double b = kLoopBeats[i];
                // The tolerance grows with the length: for 4 beats it is 0.081, so 3.95 lights the
                // pad and 3.9 does not.
                const bool lit = loopBeats > 0 && std::abs (loopBeats - b) < 0.02 * b + 0.001;
                pad.setButtonText (kLoopLabels[i]);
                pad.setToggleState (lit, juce::dontSendNotification);
                setTip (pad, lit ? "the loop playing: press to let go" : "a loop this many beats long");
                break;
            }
            case 2:
                pad.setButtonText (kRollLabels[i]);
                pad.setToggleState (false, juce::dontSendNotification);
                setTip (pad, "hold: a roll this many beats long; let go and the track is where it would have been");
                break;
            case 3:
                pad.setButtonText (kJumpLabels[i]);
                pad.setToggleState (false, juce::dontSendNotification);
                setTip (pad, "jump this many beats");
                break;
            // lastMode has already taken the new number, so returning to one of the four modes
            // counts as a change and rewrites the pads, including cues set meanwhile.
            default:
                break;   // a controller-only mode: the pads keep what they show
        }
    }
}
} // namespace corandel::ui
