/*
 * Stores the tags as properties on the component itself, so tagging it again replaces action and
 * deck.
 */
#include "ui/Learnable.h"

namespace corandel::ui
{
void learnable (juce::Component& c, const juce::String& action, const juce::String& pad, int deck)
{
    auto& props = c.getProperties();
    props.set (crelAction, action);
    props.set (crelDeck, deck);
    if (pad.isNotEmpty())
        props.set (crelPad, pad);
}
} // namespace corandel::ui
