/*
 * Applies one computed layout to the panel's children for the current size, deck count and model.
 * Areas that are painted directly and have no component (limitArea, tubeArea and the heads) are
 * kept as members for the paint code.
 */
#include "ui/MixerLayout.h"
#include "ui/MixerView.h"

namespace corandel::ui
{
// Can run before the first refresh, while lastType is still -1; the stored model then decides.
void MixerView::resized()
{
    // The model the last refresh applied, so layout and visibility agree even
    // if a controller switches the model in between.
    const int type = lastType >= 0 ? lastType : engine.params.mixerType.load();
    const auto m = mixerLayout (getWidth(), getHeight(), count, type);

    curve.setBounds (m.curve);
    split.setBounds (m.split);
    xfader.setBounds (m.xfader);
    typeButton.setBounds (m.typeButton);
    for (size_t i = 0; i < fxButtons.size(); ++i)
        fxButtons[i].setBounds (m.fxButtons[i]);
    meterL.setBounds (m.meterL);
    meterR.setBounds (m.meterR);
    limitArea = m.limitArea;
    tubeArea = m.tubeArea;
    drive.setBounds (m.drive);
    master.setBounds (m.master);
    cueMix.setBounds (m.cueMix);
    phones.setBounds (m.phones);

    // Covers all four strips: those beyond count get empty rectangles, which clears the bounds
    // they had with four decks.
    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& s = m.strips[c];
        auto& ch = *channels[c];
        heads[c] = s.head;
        ch.trim.setBounds (s.trim);
        ch.hi.setBounds (s.hi);
        ch.mid.setBounds (s.mid);
        ch.low.setBounds (s.low);
        ch.filter.setBounds (s.filter);
        ch.fx.setBounds (s.fx);
        ch.cue.setBounds (s.cue);
        ch.autoGain.setBounds (s.autoGain);
        ch.side.setBounds (s.side);
        ch.meter.setBounds (s.meter);
        ch.fader.setBounds (s.fader);
        ch.level.setBounds (s.level);
    }
}
} // namespace corandel::ui
