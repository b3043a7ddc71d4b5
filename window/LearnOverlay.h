#pragma once

#include "window/MainComponent.h"

namespace corandel
{
// The LEARN layer over the whole window: outlines every learnable control,
// and a click on one makes it the router's learn target.
class MainComponent::LearnOverlay : public juce::Component
{
public:
    explicit LearnOverlay (MainComponent& owner);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The learnable control a component stands for: itself or its first
    // tagged ancestor; a knob's label stands for its knob. Null: none.
    static juce::Component* learnableAt (juce::Component* c);

    static constexpr const char* kPrompt =
        "LEARN: click a control on the screen, then move one on your controller.    DONE or Esc";

    juce::String text { kPrompt };
    const juce::Component* selected = nullptr;   // compared only, never followed
    MainComponent& owner;
    juce::TextButton done { "DONE" };

    // The controls outlined now, in drawing order: every showing tagged
    // component of the window, depth first.
    std::vector<juce::Component*> outlined() const;

private:
    void collect (juce::Component& parent, std::vector<juce::Component*>& out) const;
};
} // namespace corandel
