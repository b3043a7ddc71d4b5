#pragma once

#include "engine/Engine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::ui
{
// The on-screen record of a deck: it turns once per 1.8 s of audio, and
// dragging it round scratches the deck like a controller's jog (720 a turn).
class Platter : public juce::Component, public juce::SettableTooltipClient
{
public:
    Platter (Engine& engine, int deck);

    // Repaints when the deck has moved since the last repaint; a still deck costs nothing.
    void refresh();

    // The marker's angle for a playhead at t seconds: radians clockwise from twelve o'clock.
    static float markerAngle (double t);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    Engine* engine;
    int deck;
    float lastAngle = 0;
    double shownPosition = -1;

    static constexpr double kSecondsPerTurn = 1.8;
    static constexpr double kTicksPerTurn = 720.0;

private:
    const DeckStatus& status() const;
    void send (Cmd kind, double value);
    float angleOf (juce::Point<float> p) const;
};
} // namespace corandel::ui
