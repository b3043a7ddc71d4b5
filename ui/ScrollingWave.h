#pragma once

#include "engine/Engine.h"
#include "ui/Drawn.h"
#include "ui/WaveBody.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace corandel::ui
{
// A window of one deck's track scrolling past a fixed needle: the three
// bands, the beat grid, cue, hot cues, loop, roll return and the GRID MOVED
// pill. The mouse scratches, searches, bends and zooms.
class ScrollingWave : public juce::Component, public juce::SettableTooltipClient
{
public:
    ScrollingWave (Engine& engine, int deck);

    // Takes the deck's track again only when its grid version moved; repaints
    // only when what the wave would draw differs from what it drew.
    void refresh();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    double zoom = 6;          // seconds shown each side of the needle, 1.5..24 by the wheel
    bool strip = false;       // lane mode: tempo-normalised scale and a deck badge
    std::function<void()> onGridMovedClick;

    Engine* engine;
    int deck;
    std::shared_ptr<const Track> track;
    int seenVersion = -1;
    std::array<float, 3> norms { 1.0f, 1.0f, 1.0f };
    float lastX = 0;
    bool dragging = false;
    bool searching = false;
    juce::Rectangle<float> pill;
    // The press sent jogTouch 1, so its release owes the deck a jogTouch 0.
    bool touching = false;

    static constexpr double kMinZoom = 1.5, kMaxZoom = 24.0;

    // The rate factor of the time scale: the deck's playing rate in strip
    // mode with a grid, else 1.
    double rateFactor() const;
    // The pill text for a grid moved by ms or to another tempo, in a wave w wide.
    static juce::String pillText (double ms, double gridBpm, double heardBpm, int w);

    // The beats numbered from `firstLine` on, `beat` seconds apart from
    // `first`, that fall between `from` and `to` seconds: how many, or 0 when
    // there are more than `most` (they would paint the lane solid) or their
    // numbers lie beyond exact steps of one.
    static int gridLines (double from, double to, double first, double beat, int most, std::int64_t& firstLine);

    WaveBody body;   // the cached band body
    // The skin (index, generation) the body and ground are drawn in, and the
    // ticks this lane has waited for a new one.
    std::pair<int, int> skinShown { -1, -1 };
    int skinWait = 0;

    // What the wave shows now: the playhead and every marker to the pixel,
    // scale, track, pill, badge and skin.
    using Signature = Drawn<28>::Values;
    Signature signature() const;

private:
    const DeckStatus& status() const;
    void send (Cmd kind, double value);
    const juce::Image& groundImage();
    void paintGrid (juce::Graphics& g, double t, double spp, double r);
    void paintMarkers (juce::Graphics& g, double t, double spp);
    void paintNeedle (juce::Graphics& g);
    void paintPill (juce::Graphics& g);
    void paintBadge (juce::Graphics& g);

    // After a skin change the lanes take the new skin up one tick after
    // another (deck n's on the n-th tick), so that the change's own frame
    // draws no lane's tiles; until then a lane keeps its body and ground in
    // the skin before.
    void followSkin (bool painting);
    juce::Image ground;   // the gradient ground and centre line, per size, skin and deck
    std::pair<int, int> groundSkin { -1, -1 };
    Drawn<28> drawn;
};
} // namespace corandel::ui
