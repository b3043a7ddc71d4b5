/*
 * Copies the engine's mixer parameters into the widgets and repaints only the parts whose look
 * changed. MixerView::refresh first settles which controls the mixer type shows, then updates the
 * valve, channels, plates, master section and limiter text in turn. Data flows one way here:
 * values are loaded from engine.params and set without notification, so no listener hears them as
 * user edits. The last type, the heard flags and the drawn keys remember what is on screen, and
 * setDecks resets the type so that the next refresh lays everything out again.
 */
#include "fx/MixFxKnob.h"
#include "look/Palette.h"
#include "ui/MixerView.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
namespace
{
bool isRotary (int type) { return type == (int) MixerType::rotary; }
// A type outside 0..2 is pulled to the nearest end before the comparison, so 7 is judged as 2
// would be. isRotary compares the raw value.
bool isTubo (int type) { return std::clamp (type, 0, 2) == (int) MixerType::tubo; }

// The user's hand wins: a slider under a pressed mouse keeps its place.
void follow (juce::Slider& s, float value)
{
    if (! s.isMouseButtonDown())
        s.setValue (value, juce::dontSendNotification);
}
} // namespace

// The global switch is tested first: with the effects off a channel reads FX OFF even if its own
// send is disabled too.
juce::String fxLabel (bool fxOn, bool enabled, int fxType)
{
    if (! fxOn)
        return "FX OFF";
    if (! enabled)
        return "NOT SENT";
    return mixFxName (fxType);
}

float fxAlpha (bool enabled) { return enabled ? 1.0f : 0.45f; }

juce::String limitText (float gainReductionDb)
{
    if (gainReductionDb > 0.5f)
        return "LIMIT -" + juce::String (gainReductionDb, 1);
    return "LIMIT";
}

void MixerView::refresh()
{
    auto& p = engine.params;
    const int t = p.mixerType.load();

    // Visibility and layout are redone only on a change of type. A fader with its side button and
    // the level knob exclude each other, and channels from count upwards stay hidden under either
    // type.
    if (t != lastType)
    {
        lastType = t;
        typeButton.setButtonText (juce::String ("MIXER: ") + mixerTypeName (t));
        for (int c = 0; c < 4; ++c)
        {
            auto& ch = *channels[(size_t) c];
            const bool shown = c < count;
            ch.fader.setVisible (shown && ! isRotary (t));
            ch.side.setVisible (shown && ! isRotary (t));
            ch.level.setVisible (shown && isRotary (t));
        }
        xfader.setVisible (! isRotary (t));
        curve.setVisible (! isRotary (t));
        drive.setVisible (isTubo (t));
        resized();
        repaint();
    }

    drive.show (p.drive.load());
    // the glow is drawn in alphas of whole bytes: a change below one is not seen
    const auto glow = (std::int64_t) std::lround (std::clamp (p.driveGlow.load(), 0.0f, 1.0f) * 255.0f * 4.0f);
    // The key counts the glow in steps of 1/1020: 0.5 gives 510, 0.5004 still 510, 0.501 gives 511
    // and a repaint. Size and skin are in the key because they alter the picture at an unchanged
    // glow.
    if (isTubo (t) && valveDrawn.moved ({ glow, look::skinGeneration(), tubeArea.getWidth(), tubeArea.getHeight() }))
    {
        // with the glow around the tube, so the halo never lags the filament
        const auto valve = tubeArea.expanded (kValveGlowReach).getIntersection (getLocalBounds());
        if (! valve.isEmpty())
            repaint (valve);
    }

    for (int c = 0; c < count; ++c)
        refreshChannel (c);
    refreshPlates();

    follow (xfader, p.xfader.load());
    curve.setButtonText (p.sharp.load() ? "SHARP" : "SMOOTH");
    split.setToggleState (p.split.load(), juce::dontSendNotification);
    master.show (p.master.load());
    cueMix.show (p.phonesMix.load());
    phones.show (p.phones.load());
    for (int i = 0; i < 4; ++i)
        fxButtons[(size_t) i].setToggleState (p.fxType.load() == i, juce::dontSendNotification);
    meterL.feed (p.masterPeak[0].load());
    meterR.feed (p.masterPeak[1].load());
    const float reduction = p.gainReduction.load();
    // Keyed by the finished text, not the raw reduction: 3.21 and 3.24 both read "LIMIT -3.2" and
    // need no new paint.
    if (limitDrawn.moved ({ ui::textKey (limitText (reduction)), reduction > 0.5f, look::skinGeneration(),
                            limitArea.getWidth(), limitArea.getHeight() }))
        repaint (limitArea.getIntersection (getLocalBounds()));
}

// A plate lights while its deck is heard; it is repainted only when that changes.
void MixerView::refreshPlates()
{
    // All four decks are tracked even when two are shown, so heard is already right for the hidden
    // plates when setDecks brings them back.
    for (int c = 0; c < 4; ++c)
    {
        const bool now = engine.decks[(size_t) c].status.audible.load();
        if (now == heard[(size_t) c])
            continue;
        heard[(size_t) c] = now;
        if (c < count)
            repaint (heads[(size_t) c].getIntersection (getLocalBounds()));
    }
}

void MixerView::refreshChannel (int c)
{
    auto& p = engine.params;
    auto& ch = *channels[(size_t) c];
    auto& f = p.channels[c];

    ch.trim.show (f.trim.load());
    ch.hi.show (f.hi.load());
    ch.mid.show (f.mid.load());
    ch.low.show (f.low.load());
    ch.filter.show (f.filter.load());
    ch.fx.show (f.fx.load());

    const bool enabled = f.fxEnabled.load();
    const auto label = fxLabel (p.fxOn.load(), enabled, p.fxType.load());
    // The name doubles as the record of what was last drawn, so the knob repaints for its label
    // only when the text differs.
    if (ch.fx.name != label)
    {
        ch.fx.name = label;
        ch.fx.repaint();
    }
    ch.fx.setAlpha (fxAlpha (enabled));

    const float level = f.fader.load();
    follow (ch.fader, level);
    ch.level.show (level);
    ch.cue.setToggleState (f.cue.load(), juce::dontSendNotification);
    ch.autoGain.setToggleState (f.autoGain.load(), juce::dontSendNotification);
    ch.meter.feed (p.peak[c].load());

    const int side = f.side.load();
    ch.side.setButtonText (side < 0 ? "A" : (side == 0 ? "THRU" : "B"));
}

void MixerView::setDecks (int n)
{
    count = n >= 4 ? 4 : 2;
    for (int j = 0; j < 4; ++j)
    {
        auto& ch = *channels[(size_t) j];
        const bool shown = j < count;
        for (juce::Component* part : std::initializer_list<juce::Component*> {
                 &ch.trim, &ch.hi, &ch.mid, &ch.low, &ch.filter, &ch.fx, &ch.cue, &ch.autoGain, &ch.side,
                 &ch.fader, &ch.meter })
            part->setVisible (shown);
        ch.level.setVisible (false);
    }
    // No type has been shown yet as far as refresh can tell, so it takes its layout branch. That
    // is what brings the level knobs back for a rotary mixer after the loop hid them, and hides
    // the faders again.
    lastType = -1;
    refresh();
    resized();
    repaint();
}
} // namespace corandel::ui
