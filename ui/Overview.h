#pragma once

#include "engine/Engine.h"
#include "ui/Drawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace corandel::ui
{
// The whole track in one strip: the waveform, the played part shaded, hot
// cues, cue point and playhead. A press or drag moves the deck there (on an
// audible deck only a drag or Shift+press does); the wheel searches.
class Overview : public juce::Component, public juce::SettableTooltipClient
{
public:
    Overview (Engine& engine, int deck);

    // Renders the waveform image again from track.
    void rebuild();
    // Takes the deck's track again when its grid version moved, then repaints
    // when what the strip would draw has changed.
    void refresh();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // The playhead's colour: it blinks hot and text every 400 ms while an
    // audible deck has less than 30 s left.
    static juce::Colour playheadColour (double length, double position, bool audible, juce::uint32 ms);

    bool pressed = false;
    Engine* engine;
    int deck;
    std::shared_ptr<const Track> track;
    int seenVersion = -1;
    juce::Image image;
    int seenSkin = -1;

    // The press moves the deck, or a drag of kDragPixels has started to.
    bool seeking = false;
    static constexpr int kDragPixels = 3;

    // What the strip shows now: track, playhead, cue and hot cues to the
    // pixel, the playhead's colour, size and skin.
    using Signature = Drawn<18>::Values;
    Signature signature() const;

private:
    Drawn<18> drawn;
    const DeckStatus& status() const;
    void seekTo (int x);
};
} // namespace corandel::ui
