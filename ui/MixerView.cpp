/*
 * Builds the mixer panel's controls and ties them to the engine's atomic parameters. A user's move
 * runs from the control through its callback into the field, and what the buttons show is left to
 * refresh, which reads the fields back. The constructor builds all four channels first, then the
 * global controls of the centre column and the crossfader row. The model menu runs asynchronously
 * and ends in modelChosen, which stores the pick and refreshes the panel.
 */
#include "ui/MixerView.h"

#include "fx/MixFxKnob.h"
#include "look/Lamps.h"
#include "look/Palette.h"
#include "ui/Learnable.h"

namespace corandel::ui
{
namespace
{
// Indexed by the effect number that the pick buttons store in fxType, so the order here must
// follow that of mixFxName.
const char* const kFxLines[] {
    "KIVO: the cloud. A reverb that grows; near the top the LIGHT (a shimmer) opens.",
    "TOLVERIA: the canyon. An echo in time with the deck; more repeats as you turn it up.",
    "ORNELL: the glitch. First the sound is crushed, then the beat starts to stutter.",
    "SKELM: the edge. A filter that comes down and bites.",
};

// Flips the field and not the button's own state, so a click inverts the current value even when
// something else wrote it last.
void toggle (std::atomic<bool>& field) { field.store (! field.load()); }

// The crossfader assignment steps A -> THRU -> B -> A.
std::int32_t nextSide (std::int32_t side) { return side < 0 ? 0 : (side == 0 ? 1 : -1); }

// Sliders work in double and the parameters are float; the narrowing is kept in this one place.
void store (std::atomic<float>& field, double value) { field.store ((float) value); }

juce::Colour channelColour (int c) { return look::deckColour (std::min (c, 3)); }
} // namespace

MixerView::Channel::Channel (int c)
    : trim ("TRIM", channelColour (c), -12.0, 12.0, 0.0, true),
      hi ("HI", channelColour (c), 0.0, 1.0, 0.5, true),
      mid ("MID", channelColour (c), 0.0, 1.0, 0.5, true),
      low ("LOW", channelColour (c), 0.0, 1.0, 0.5, true),
      filter ("FILTER", channelColour (c), -1.0, 1.0, 0.0, true),
      fx ("KIVO", channelColour (c), 0.0, 1.0, 0.0, false),
      level ("LEVEL", channelColour (c), 0.0, 1.0, 1.0, false)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (0.0, 1.0, 0.0);
    // Full up, the same range and start as LEVEL, because both controls stand for the same field.
    fader.setValue (1.0, juce::dontSendNotification);
    // Roles 0 to 3 are the deck colours, so the meter matches its channel's knobs.
    meter.role = std::min (c, 3);
}

MixerView::MixerView (Engine& e)
    : engine (e),
      master ("MASTER", look::pal().text, 0.0, 1.0, 0.8, false),
      cueMix ("CUE / MIX", look::pal().text, 0.0, 1.0, 0.0, false),
      phones ("PHONES", look::pal().text, 0.0, 1.0, 0.7, false),
      drive ("DRIVE", look::pal().hot, 0.0, 1.0, 0.35, false)
{
    setOpaque (true);   // the ground image covers the bounds, corners in the background
    meterL.role = meterR.role = 4;
    // All four channels are built whatever count says, so code that walks the whole array can
    // dereference every entry.
    for (int c = 0; c < 4; ++c)
        buildChannel (c);
    buildGlobals();
}

// Creates one channel, lights its lamps, binds its callbacks, tags it for LEARN and adds its parts
// to the panel. It must run once for each index before anything reads that slot, since the slots
// start out null.
void MixerView::buildChannel (int c)
{
    channels[(size_t) c] = std::make_unique<Channel> (c);
    auto& ch = *channels[(size_t) c];
    // The callbacks below keep this reference, so the engine has to outlive the panel.
    auto& p = engine.params.channels[c];
    // The learn tags count decks from 1, because 0 stands for a global control.
    const int deck = c + 1;
    const auto colour = channelColour (c);

    for (auto* band : { &ch.hi, &ch.mid, &ch.low })
        band->slider.getProperties().set ("kill", true);
    look::setLamp (ch.fader, colour);
    look::setLamp (ch.cue, colour);
    look::setLamp (ch.autoGain, look::pal().text);

    ch.trim.onChange = [&p] (double v) { store (p.trim, v); };
    ch.hi.onChange = [&p] (double v) { store (p.hi, v); };
    ch.mid.onChange = [&p] (double v) { store (p.mid, v); };
    ch.low.onChange = [&p] (double v) { store (p.low, v); };
    ch.filter.onChange = [&p] (double v) { store (p.filter, v); };
    ch.fx.onChange = [&p] (double v) { store (p.fx, v); };
    // LEVEL writes the same field as the fader, so changing to or from ROTARY leaves the channel's
    // volume as it was.
    ch.level.onChange = [&p] (double v) { store (p.fader, v); };
    ch.cue.onClick = [&p] { toggle (p.cue); };
    ch.autoGain.onClick = [&p] { toggle (p.autoGain); };
    ch.side.onClick = [&p] { p.side.store (nextSide (p.side.load())); };
    // A plain slider's callback carries no value, so it reads the slider itself. The reference
    // stays good because the Channel sits on the heap and owns both the slider and this callback.
    ch.fader.onValueChange = [&p, &f = ch.fader] { store (p.fader, f.getValue()); };

    learnable (ch.trim.slider, "ch.trim", {}, deck);
    learnable (ch.hi.slider, "ch.eq_hi", {}, deck);
    learnable (ch.mid.slider, "ch.eq_mid", {}, deck);
    learnable (ch.low.slider, "ch.eq_lo", {}, deck);
    learnable (ch.filter.slider, "ch.filter", {}, deck);
    learnable (ch.fx.slider, "ch.fx", {}, deck);
    learnable (ch.cue, "ch.cue", {}, deck);
    learnable (ch.side, "ch.xf_assign", {}, deck);
    learnable (ch.fader, "ch.fader", {}, deck);

    ch.trim.setTooltip ("TRIM: on top of AUTO GAIN, which brings every track to the same level");
    ch.hi.setTooltip ("HI: down all the way, the highs are gone. Up: + 6 dB. Double-click: flat.");
    ch.mid.setTooltip ("MID: down all the way, the mids are gone. Up: + 6 dB. Double-click: flat.");
    ch.low.setTooltip ("LOW: down all the way, the bass is gone. Up: + 6 dB. Double-click: flat.");
    ch.filter.setTooltip ("FILTER: left a low-pass, right a high-pass, the middle is off");
    ch.fx.setTooltip ("TARN FX: the effect picked in the middle of the mixer, on this channel. "
                      "Off at zero; it grows as you turn it up.");
    ch.level.setTooltip ("LEVEL: the channel's level (ROTARY: the big knob in place of the fader)");
    ch.cue.setTooltip ("CUE: this channel in the phones");
    ch.autoGain.setTooltip ("AUTO GAIN: the analysis brings every track to the same level");
    ch.side.setTooltip ("the crossfader: A (its left), THRU (it leaves this channel alone) or B (its right)");

    for (juce::Component* part : std::initializer_list<juce::Component*> {
             &ch.trim, &ch.hi, &ch.mid, &ch.low, &ch.filter, &ch.fx, &ch.cue, &ch.autoGain, &ch.side,
             &ch.fader, &ch.meter })
        addAndMakeVisible (part);
    // Added without being made visible, since only ROTARY uses it.
    addChildComponent (ch.level);
}

// Sets up what exists once per mixer. The learn tags here use deck 0, and as in the channels the
// callbacks hold a reference into the engine's parameters.
void MixerView::buildGlobals()
{
    auto& p = engine.params;

    typeButton.setTooltip ("MIXER: CLASSIC (faders and a crossfader), ROTARY (the club rotary: a big LEVEL knob "
                           "per channel, no crossfader, a transformer's warmth) or TUBO (the valve: DRIVE heats "
                           "it, fat lows, soft top)");
    look::setLamp (typeButton, look::pal().bright);
    typeButton.onClick = [this] { typeMenu(); };
    addAndMakeVisible (typeButton);

    drive.onChange = [&p] (double v) { store (p.drive, v); };
    drive.setTooltip ("DRIVE: how hot the tube runs. Low: warmth and weight. High: phat, the peaks rounded. "
                      "The level stays the same.");
    learnable (drive.slider, "mixer.drive", {}, 0);
    // Starts hidden like LEVEL, because only TUBO has a DRIVE.
    addChildComponent (drive);

    xfader.setSliderStyle (juce::Slider::LinearHorizontal);
    xfader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    xfader.setRange (0.0, 1.0, 0.0);
    // The middle is also the double-click value; setting it without a notification leaves the
    // engine's own crossfader position untouched.
    xfader.setValue (0.5, juce::dontSendNotification);
    xfader.setDoubleClickReturnValue (true, 0.5);
    xfader.onValueChange = [this, &p] { store (p.xfader, xfader.getValue()); };
    learnable (xfader, "xfader", {}, 0);
    addAndMakeVisible (xfader);

    curve.setTooltip ("the crossfader: SMOOTH (both full in the middle, for mixing) or SHARP (for scratching)");
    curve.onClick = [&p] { toggle (p.sharp); };
    split.setTooltip ("SPLIT: with only 2 outputs, the master in the left ear and the cue in the right "
                      "(a cable splitter does the rest)");
    split.onClick = [&p] { toggle (p.split); };
    look::setLamp (split, look::pal().text);
    addAndMakeVisible (curve);
    addAndMakeVisible (split);

    master.onChange = [&p] (double v) { store (p.master, v); };
    // The knob labelled CUE / MIX feeds phonesMix: 0 is the cue alone, 1 the master.
    cueMix.onChange = [&p] (double v) { store (p.phonesMix, v); };
    phones.onChange = [&p] (double v) { store (p.phones, v); };
    master.setTooltip ("MASTER: a limiter after it never lets it clip");
    cueMix.setTooltip ("left: what you CUE; right: the master");
    phones.setTooltip ("the phones' level");
    learnable (master.slider, "master.level", {}, 0);
    learnable (cueMix.slider, "hp.mix", {}, 0);
    learnable (phones.slider, "hp.level", {}, 0);
    addAndMakeVisible (master);
    addAndMakeVisible (cueMix);
    addAndMakeVisible (phones);
    addAndMakeVisible (meterL);
    addAndMakeVisible (meterR);

    // i is both the button's place and the effect number. The callback captures it by value, since
    // the loop variable is gone by the time of a click.
    for (int i = 0; i < 4; ++i)
    {
        auto& b = fxButtons[(size_t) i];
        b.setButtonText (mixFxName (i));
        b.setTooltip (juce::String ("TARN FX on every channel's FX knob - ") + kFxLines[i]);
        look::setLamp (b, look::pal().bright);
        // The pick leaves fxOn alone: a controller's FX switch owns that.
        b.onClick = [&p, i] { p.fxType.store (i); };
        addAndMakeVisible (b);
    }
}

// The item ids are the model number plus one, because JUCE reports 0 for a menu closed without a
// choice. The tick is taken from the stored field at the moment the menu is built.
juce::PopupMenu MixerView::modelMenu() const
{
    const int current = engine.params.mixerType.load();
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIXER");
    menu.addItem (1, "CLASSIC: faders, a crossfader, clean", true, current == 0);
    menu.addItem (2, "ROTARY: the club rotary, a LEVEL knob per channel, no crossfader, warm", true, current == 1);
    menu.addItem (3, "TUBO: the valve, DRIVE for phat", true, current == 2);
    return menu;
}

// showMenuAsync returns at once and the answer comes later, possibly after the panel was deleted.
// The callback therefore carries a SafePointer, which turns null in that case, and not a bare
// this.
void MixerView::typeMenu()
{
    juce::Component::SafePointer<MixerView> self (this);
    modelMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&typeButton),
                               [self] (int result) { modelChosen (self, result); });
}

// Static, so it can be called with a panel that no longer exists.
void MixerView::modelChosen (juce::Component::SafePointer<MixerView> panel, int result)
{
    // A menu that outlives its panel, or one dismissed, changes nothing.
    if (panel == nullptr || result <= 0)
        return;
    // Takes the plus one of the menu ids off again: result 2 stores 1, ROTARY. The store has to
    // come before refresh, which shows what the fields hold.
    panel->engine.params.mixerType.store (result - 1);
    panel->refresh();
}
} // namespace corandel::ui
