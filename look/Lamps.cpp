/*
 * Attaches a lamp colour to a JUCE component through its property set and reads it back. setLamp
 * looks the colour up among the eight lamp colours of the current palette and keeps either the
 * matching index or the raw ARGB value. lampOf turns the index back into a colour with whatever
 * palette is current at that moment.
 */
#include "look/Lamps.h"

#include "look/Palette.h"

#include <array>

namespace corandel::look
{
namespace
{
    const juce::Identifier kLampRole { "lampRole" };
    const juce::Identifier kLamp { "lamp" };

    // Role order: the four decks, text, alarm, hot, bright.
    std::array<juce::Colour, 8> lampColours (const Palette& p)
    {
        return { p.deck1, p.deck2, p.deck3, p.deck4, p.text, p.alarm, p.hot, p.bright };
    }

    // Compares all four channels, alpha included. When two entries hold the same colour the lower
    // index wins.
    int roleOf (juce::Colour colour, const Palette& p)
    {
        const auto colours = lampColours (p);

        for (int role = 0; role < (int) colours.size(); ++role)
            if (colours[(size_t) role].getARGB() == colour.getARGB())
                return role;

        return -1;
    }
} // namespace

void setLamp (juce::Component& c, juce::Colour colour)
{
    auto& props = c.getProperties();
    const int role = roleOf (colour, pal());

    if (role >= 0)
    {
        props.set (kLampRole, role);
        props.remove (kLamp);
    }
    else
    {
        // Zero-extended so white is 4294967295, never -1.
        props.set (kLamp, (juce::int64) colour.getARGB());
        props.remove (kLampRole);
    }
}

juce::Colour lampOf (const juce::Component& c, juce::Colour fallback)
{
    const auto& props = c.getProperties();
    const auto& p = pal();

    if (const auto* role = props.getVarPointer (kLampRole))
    {
        // The index is checked before use, so a stored 8 or -1 gives the text colour.
        const int r = (int) *role;
        return r >= 0 && r < 8 ? lampColours (p)[(size_t) r] : p.text;
    }

    if (const auto* raw = props.getVarPointer (kLamp))
        return juce::Colour ((juce::uint32) ((juce::int64) *raw & 0xffffffff));

    return fallback;
}
} // namespace corandel::look
