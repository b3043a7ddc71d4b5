/*
 * Turns a click on the screen into a learn target for the router. Learnable controls carry
 * component properties: crelAction marks them, crelDeck and crelPad are optional details. The
 * outlines are gathered afresh for each paint, while a click looks up what lies beneath the
 * overlay and climbs to the nearest tagged control. A click on nothing learnable, DONE and a plain
 * Esc all leave through owner.learn (false).
 */
#include "window/LearnOverlay.h"

#include "look/Fonts.h"
#include "look/Palette.h"
#include "ui/Knob.h"
#include "ui/Learnable.h"

namespace corandel
{

MainComponent::LearnOverlay::LearnOverlay (MainComponent& o) : owner (o)
{
    setWantsKeyboardFocus (true);
    done.setTooltip ("DONE: leave LEARN (Esc does the same)");
    done.onClick = [this] { owner.learn (false); };
    addAndMakeVisible (done);
}

void MainComponent::LearnOverlay::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const int w = getWidth(), h = getHeight();
    g.fillAll (p.background.withAlpha ((juce::uint8) 0x40));
    for (auto* c : outlined())
    {
        const auto box = getLocalArea (c, c->getLocalBounds()).toFloat().expanded (1.5f);
        const bool strong = c == selected;
        g.setColour (strong ? p.deck2 : p.deck2.withAlpha ((juce::uint8) 0x59));
        g.drawRoundedRectangle (box, 3.0f, strong ? 2.0f : 1.0f);
    }

    const int pillH = juce::jmax (0, juce::jmin (h, 34) - 8);
    g.setColour (p.deck2);
    g.fillRoundedRectangle (juce::Rectangle<float> (240, 4, (float) juce::jmax (0, w - 480), (float) pillH), 4.0f);
    g.setColour (p.background);
    g.setFont (look::font (7.5f));
    // The text is 68 narrower than the pill, which keeps it clear of DONE: resized gives the
    // button the last 64 of the same strip.
    g.drawText (text, juce::Rectangle<int> (240, 4, juce::jmax (0, w - 548), pillH), juce::Justification::centred, true);
}

std::vector<juce::Component*> MainComponent::LearnOverlay::outlined() const
{
    std::vector<juce::Component*> out;
    collect (owner, out);
    return out;
}

void MainComponent::LearnOverlay::collect (juce::Component& parent, std::vector<juce::Component*>& out) const
{
    for (auto* child : parent.getChildren())
    {
        // A hidden parent drops its whole subtree, as nothing in it can be seen; leaving out the
        // overlay itself also keeps DONE from being searched.
        if (child == this || ! child->isVisible())
            continue;
        if (child->getProperties().contains (ui::crelAction))
            out.push_back (child);
        collect (*child, out);
    }
}

void MainComponent::LearnOverlay::resized()
{
    auto bar = getLocalBounds().removeFromTop (34).reduced (240, 4);
    done.setBounds (bar.removeFromRight (juce::jmin (64, bar.getWidth())).reduced (4, 3));
}

juce::Component* MainComponent::LearnOverlay::learnableAt (juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
    {
        if (c->getProperties().contains (ui::crelAction))
            return c;
        // the name under a knob is the knob's own; its tags sit on the slider
        if (auto* knob = dynamic_cast<ui::Knob*> (c); knob != nullptr && knob->slider.getProperties().contains (ui::crelAction))
            return &knob->slider;
    }
    return nullptr;
}

void MainComponent::LearnOverlay::mouseDown (const juce::MouseEvent& e)
{
    // With the overlay visible, getComponentAt would find it instead of the control below, so it
    // is hidden for the lookup and shown again at once. Hiding can cost it the keyboard focus,
    // hence the grab at the end, without which Esc might not arrive here.
    setVisible (false);
    const auto at = owner.getLocalPoint (this, e.position).roundToInt();
    auto* hit = learnableAt (owner.getComponentAt (at));
    setVisible (true);
    if (hit == nullptr)
    {
        owner.learn (false);
        return;
    }

    selected = hit;
    const auto& tags = hit->getProperties();
    const auto action = tags[ui::crelAction].toString();
    // Deck 0 stands for a control without a deck tag; the text below then leaves the deck out.
    const int deck = tags.contains (ui::crelDeck) ? (int) tags[ui::crelDeck] : 0;
    const auto pad = tags.contains (ui::crelPad) ? tags[ui::crelPad].toString() : juce::String();
    owner.router.setLearnTarget (action, deck, pad);
    text = "now move a control on your controller for  " + action
           + (deck > 0 ? "  (deck " + juce::String (deck) + ")" : juce::String()) + "    DONE or Esc";
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

bool MainComponent::LearnOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;
    owner.learn (false);
    return true;
}

} // namespace corandel
