/*
 * Holds the skins and answers which one is current. The constant table is copied once into a
 * shared list, and skins not marked light are lifted toward their text colour on the way. pal
 * picks the entry at the shared skin index, clamped into range, so other code reads colours
 * through it and changes skin by writing skinIndex(). The remaining functions look skins up by
 * name or index, and give tag colours and a subdued text colour.
 */
#include "look/Palette.h"

#include "look/Legible.h"

namespace corandel::look
{
namespace
{
    using C = juce::Colour;

    // The values are positional and must follow the order of Palette's members. For skins not
    // marked light, several of them differ from what pal() returns, because makeSkins lifts its
    // copies. Names are UTF-8 bytes; the last one is split into two literals because the A after
    // \x8D would otherwise be read as a further hex digit.
    const Palette kSkins[] = {
        { "NOCHE", "the street party at night",
          C (0xFF0A0C0E), C (0xFF101417), C (0xFF161B1F), C (0xFF263037), C (0xFF1D252B), C (0xFF6D7A83), C (0xFFE4E1D8),
          C (0xFF4FB39A), C (0xFFE0A24C), C (0xFF8FB4CC), C (0xFFD07A8C),
          C (0xFFC4673F), C (0xFFD2453C), C (0xFFF1E7CF),
          C (0x00000000), C (0x00000000), C (0x00000000),
          0.55f, 0.6f, false },
        { "LETRERO", "the neon sign on the corandel's truck",
          C (0xFF07060A), C (0xFF0E0C14), C (0xFF17132A), C (0xFF2E2648), C (0xFF1C1730), C (0xFF857CA3), C (0xFFF5F0FF),
          C (0xFFFF3D9A), C (0xFF2DE2E6), C (0xFFB6FF3B), C (0xFFFF8A1F),
          C (0xFFFFB02E), C (0xFFFF2D55), C (0xFFFF6CBD),
          C (0xFF2F6DFF), C (0xFFFFA233), C (0xFFF6F4FF),
          0.8f, 1.0f, false },
        { "CROMO", "lowrider candy paint under chrome",
          C (0xFF0B0A0E), C (0xFF15131A), C (0xFF1E1B25), C (0xFF3D3848), C (0xFF25212E), C (0xFF9690A6), C (0xFFF3F1F7),
          C (0xFFEE2440), C (0xFF17C7BB), C (0xFFEABB2F), C (0xFFA650F2),
          C (0xFFFF7A3A), C (0xFFFF3048), C (0xFFE8E6F0),
          C (0x00000000), C (0x00000000), C (0x00000000),
          0.75f, 0.8f, false },
        { "ESTROBO", "the warehouse at four in the morning",
          C (0xFF000000), C (0xFF070707), C (0xFF101010), C (0xFF2C2C2C), C (0xFF181818), C (0xFF808080), C (0xFFFFFFFF),
          C (0xFFC4E8FF), C (0xFFFF2B2B), C (0xFFF0F0F0), C (0xFF8C5CFF),
          C (0xFFFF8A3D), C (0xFFFF1F1F), C (0xFFFEFEFE),   // bright one step below text keeps lamp role 7
          C (0x00000000), C (0xFFBDBDBD), C (0xFFFFFFFF),
          0.7f, 0.45f, false },
        { "NORDLYS", "the aurora over the fjord",
          C (0xFF050A11), C (0xFF09121C), C (0xFF0F1B28), C (0xFF1F3346), C (0xFF142334), C (0xFF7189A0), C (0xFFE6F2F6),
          C (0xFF3DFFA8), C (0xFFB57FFF), C (0xFF7FD8FF), C (0xFFFF62C9),
          C (0xFFFFB15C), C (0xFFFF4F5E), C (0xFFC4FBE7),
          C (0xFF22D393), C (0xFFA679FF), C (0xFFDAFFF5),
          0.75f, 0.9f, false },
        { "MEDIOD\xC3\x8D" "A", "the day party in the sun (light, readable outdoors)",
          C (0xFFE9E3D6), C (0xFFF6F2E9), C (0xFFE2DACB), C (0xFFB3A893), C (0xFFD8CFBE), C (0xFF5E574B), C (0xFF15120F),
          C (0xFF00826A), C (0xFFC2510A), C (0xFF1C5AA6), C (0xFFB02658),
          C (0xFFC4441B), C (0xFFCC1F2C), C (0xFF15120F),
          C (0x00000000), C (0x00000000), C (0xFF3B352C),
          0.8f, 0.0f, true },
    };

    // Parallel to kTagColours: entry i names colour i. Both have nine entries, and the limit 8 in
    // tagColour and tagColourName has to grow with them.
    const char* const kTagNames[] { "NONE", "RED", "AMBER", "YELLOW", "GREEN", "BLUE", "VIOLET", "ROSE", "WHITE" };

    const juce::uint32 kTagColours[] { 0x00000000, 0xFFD2453C, 0xFFE0A24C, 0xFFE4D36A, 0xFF4FB39A,
                                       0xFF5FA8D8, 0xFF8F7AD8, 0xFFD07A8C, 0xFFE4E1D8 };

    // Dark grounds read better lifted a little toward their own text colour.
    void liftDarkSkin (Palette& p)
    {
        // Text itself stays as it is, and so do the lamp colours. A black background under white
        // text rises to about 14 of 255. The lift adds up, so it must run once per skin.
        const auto t = p.text;
        p.background = p.background.interpolatedWith (t, 0.055f);
        p.panel = p.panel.interpolatedWith (t, 0.085f);
        p.raised = p.raised.interpolatedWith (t, 0.12f);
        p.rule = p.rule.interpolatedWith (t, 0.11f);
        p.edge = p.edge.interpolatedWith (t, 0.24f);
        p.dim = p.dim.interpolatedWith (t, 0.30f);
        // The caps keep both values in range: a fill of 0.8 ends at 0.9 and not 0.92, and a glow
        // of 0.9 ends at 1.
        p.fill = std::min (p.fill + 0.12f, 0.9f);
        p.glow = std::min (p.glow + 0.2f, 1.0f);
    }

    // count must be at least 1, since std::clamp requires an upper bound no lower than the lower
    // one.
    int clampedIndex (int index, int count) noexcept
    {
        return std::clamp (index, 0, count - 1);
    }
} // namespace

juce::Colour Palette::quiet() const noexcept
{
    // dim moved 35 percent of the way toward the panel. It is made opaque first because luminance
    // ignores alpha, so a translucent colour would be measured wrongly.
    const auto c = dim.withAlpha ((juce::uint8) 255).interpolatedWith (panel, 0.35f);

    // Most skins pass on the mix alone; the search runs only when they don't.
    if (tarn::legible::contrast (tarn::legible::luminance (c), tarn::legible::luminance (panel)) >= 3.0f)
        return c;

    return tarn::legible::reach (c, panel, 3.0f);
}

// Out-of-range numbers are clamped: -1 gives the fully transparent entry 0, and 12 gives the last
// colour.
juce::Colour Palette::tagColour (int colour) noexcept
{
    return juce::Colour (kTagColours[std::clamp (colour, 0, 8)]);
}

juce::String Palette::tagColourName (int colour)
{
    return kTagNames[std::clamp (colour, 0, 8)];
}

std::vector<Palette> makeSkins()
{
    // Working on a copy leaves the table untouched, so a second call starts from the same values
    // and does not lift twice.
    std::vector<Palette> list (std::begin (kSkins), std::end (kSkins));

    for (auto& p : list)
        if (! p.light)
            liftDarkSkin (p);

    return list;
}

// Built on first use, which avoids depending on the order in which statics in different source
// files are initialised. Callers get the list itself, not a copy.
std::vector<Palette>& skins()
{
    static std::vector<Palette> list = makeSkins();
    return list;
}

// A plain shared number without a range check; pal() clamps when it reads, so 9 among six skins
// shows the last one.
int& skinIndex()
{
    static int index = 0;
    return index;
}

// Separate from skinIndex(): writing the index leaves this number as it is.
int& skinGeneration()
{
    static int generation = 0;
    return generation;
}

// The reference points into the shared list, so it stays valid only while that list is not resized
// or replaced. A reference kept across a skin change still shows the earlier skin.
const Palette& pal()
{
    auto& list = skins();
    return list[(size_t) clampedIndex (skinIndex(), (int) list.size())];
}

// The match is exact, including case and accents. Check for -1 before passing the result on,
// because skinName and pal() would clamp it to the first skin.
int skinNamed (const juce::String& name)
{
    const auto& list = skins();

    for (size_t i = 0; i < list.size(); ++i)
        if (juce::String (juce::CharPointer_UTF8 (list[i].name)) == name)
            return (int) i;

    return -1;
}

juce::String skinName (int index)
{
    const auto& list = skins();
    // CharPointer_UTF8 is needed because juce::String expects plain ASCII from a bare char
    // pointer, and one name holds an accented letter.
    return juce::String (juce::CharPointer_UTF8 (list[(size_t) clampedIndex (index, (int) list.size())].name));
}
} // namespace corandel::look
