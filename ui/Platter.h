#pragma once

#include "engine/Engine.h"
#include "ui/Drawn.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace corandel::ui
{
// The on-screen record of a deck: it turns once per 1.8 s of audio, and
// dragging it round scratches the deck like a controller's jog (720 a turn).
class Platter : public juce::Component, public juce::SettableTooltipClient
{
public:
    Platter (Engine& engine, int deck);

    // Repaints when what the platter would draw has changed since the last
    // repaint; a still deck costs nothing.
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
    double shownPosition = -1;   // the deck position of the last repaint

    // What the platter shows now: marker and played ring to a step of
    // kSteps a turn, the deck's lamps, size and skin.
    using Signature = Drawn<9>::Values;
    Signature signature() const;
    static constexpr double kSteps = 1440.0;

    static constexpr double kSecondsPerTurn = 1.8;
    static constexpr double kTicksPerTurn = 720.0;

private:
    Drawn<9> drawn;
    struct Disc
    {
        int w = 0, h = 0, skin = -1, generation = -1;
        bool audible = false, loaded = false;
        float scale = 0;
        bool operator== (const Disc&) const = default;
    };
    // The record drawn without marker and ring, for its size, skin and lamps.
    struct
    {
        Disc key;
        juce::Image image;
    } disc;
    void paintDisc (juce::Graphics& g, bool audible, bool loaded) const;
    const DeckStatus& status() const;
    void send (Cmd kind, double value);
    float angleOf (juce::Point<float> p) const;
};
} // namespace corandel::ui
