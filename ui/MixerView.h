#pragma once

#include "engine/Engine.h"
#include "ui/Drawn.h"
#include "ui/Knob.h"
#include "ui/Meter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace corandel::ui
{
// The mixer panel: a strip per shown deck and the centre column. Every
// control writes straight into the engine's MixerParams when the user moves
// it; refresh shows whatever the fields hold, whoever wrote them.
class MixerView : public juce::Component
{
public:
    explicit MixerView (Engine& engine);

    void typeMenu();
    juce::PopupMenu modelMenu() const;
    // The model menu's completion: result 1..3 picks CLASSIC, ROTARY, TUBO.
    static void modelChosen (juce::Component::SafePointer<MixerView> panel, int result);
    void refresh();
    void setDecks (int n);

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Channel
    {
        Channel (int channel);

        Knob trim, hi, mid, low, filter, fx, level;
        juce::TextButton cue { "CUE" }, autoGain { "AUTO" }, side { "A" };
        juce::Slider fader;
        Meter meter;
    };

    Engine& engine;
    std::array<std::unique_ptr<Channel>, 4> channels;
    int count = 2;
    juce::Slider xfader;
    juce::TextButton curve { "SMOOTH" }, split { "SPLIT" };
    Knob master, cueMix, phones;
    std::array<juce::TextButton, 4> fxButtons;
    Meter meterL, meterR;
    juce::Rectangle<int> limitArea, tubeArea;
    std::array<juce::Rectangle<int>, 4> heads;
    juce::TextButton typeButton { "CLASSIC" };
    Knob drive;
    int lastType = -1;

    static constexpr int kValveGlowReach = 12;   // how far the valve's glow reaches past tubeArea

private:
    void buildChannel (int c);
    void buildGlobals();
    void refreshChannel (int c);
    void refreshPlates();
    bool isTuboShown() const;
    void paintGround (juce::Graphics&);
    void paintValve (juce::Graphics&);
    void paintLimit (juce::Graphics&);

    // The ground, wells and plates change only with the layout, the skin or
    // a deck starting or stopping, so the meters' 30 repaints a second blit
    // them from here instead of filling the panel-sized shapes again.
    struct Ground
    {
        juce::Image image;
        float scale = 0;
        int skin = -1, generation = -1;
        std::vector<juce::Rectangle<int>> shapes;
        std::array<bool, 4> heard {};
    };
    Ground ground;
    Drawn<4> valveDrawn;   // the glow and the valve's place it was last repainted with
    Drawn<5> limitDrawn;   // the LIMIT readout's text and colour
    std::array<bool, 4> heard {};   // the decks' audible flags the plates last showed

    std::vector<juce::Rectangle<int>> groundShapes() const;

    JUCE_DECLARE_NON_COPYABLE (MixerView)
};

// What a channel's FX knob reads and how opaque it is drawn.
juce::String fxLabel (bool fxOn, bool enabled, int fxType);
float fxAlpha (bool enabled);

// The limiter readout: "LIMIT" or "LIMIT -3.2" above 0.5 dB of reduction.
juce::String limitText (float gainReductionDb);
} // namespace corandel::ui
