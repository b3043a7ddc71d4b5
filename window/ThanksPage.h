#pragma once

#include "window/ThanksEntries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarn::thanks
{
// The full-window credits page: the mark, the free software and fonts the
// program is made of, fading in line by line under a slowly drifting light.
// Fixed colours of its own; message thread only.
class Page : public juce::Component, public juce::Timer
{
public:
    enum Style : int { heading = 1, body = 2, label = 3, nameStyle = 4, markStyle = 5 };

    struct Item
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> area;
        Style style = body;
        float order = 0;
        juce::String note;
    };

    explicit Page (juce::String productName);

    // Shows the page over the whole parent and starts the fade-in again.
    void showOver (juce::Component& parent);
    static juce::Font engraved (float size, float kerning);
    void build (int width, int height);
    // The fade of an item now, 0..1.
    float fadeOf (const Item& item) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::function<void()> onClose;
    juce::String name;
    std::vector<Item> items;
    float scroll = 0;
    float time = 0;
    float contentHeight = 0;
    int hovered = -1;
    float textSize = 17;                     // the base size the last build settled on
    std::vector<Entry> table { std::begin (entries), std::end (entries) };

    static constexpr int kFastMs = 33, kSlowMs = 66;

private:
    void layout (float S, int W);
    void close();
    void scrollBy (float delta);
    float lightX() const;
    void renderGround();
    void paintItem (juce::Graphics&, const Item&, float lx) const;
    void paintMark (juce::Graphics&, const Item&) const;

    juce::Image ground;   // gradient and seams, at the page's size
    juce::Image light;    // the light's disc, moved along each frame
};
} // namespace tarn::thanks
