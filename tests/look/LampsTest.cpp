/*
 * Checks how setLamp stores a lamp colour in a component's properties and how lampOf reads it
 * back, perhaps under another skin. A colour found among the current palette's eight lamp colours
 * is kept as its index in "lampRole", which lampOf looks up in the skin current at reading time.
 * Other colours go into "lamp" as a fixed ARGB value. Since setLamp matches against the palette of
 * that moment, each test picks its skin before calling it.
 */
#include "look/Lamps.h"
#include "look/Palette.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;
using juce::Colour;

class LampTest : public test::GuiSkinTest
{
protected:
    bool hasRole() const { return c.getProperties().contains ("lampRole"); }
    bool hasRaw() const { return c.getProperties().contains ("lamp"); }

    // Googletest builds a new fixture for each test, so no lamp property carries over.
    juce::Component c;
};

TEST_F (LampTest, NoLampGivesTheFallback)
{
    EXPECT_EQ (lampOf (c, Colour (0xff123456)).getARGB(), 0xff123456u);
}

TEST_F (LampTest, EachPaletteColourIsStoredAsItsRole)
{
    skinIndex() = 2;
    const auto& p = pal();
    const Colour roles[] { p.deck1, p.deck2, p.deck3, p.deck4, p.text, p.alarm, p.hot, p.bright };

    for (int role = 0; role < 8; ++role)
    {
        setLamp (c, roles[role]);
        EXPECT_EQ ((int) c.getProperties()["lampRole"], role);
        EXPECT_FALSE (hasRaw());
        EXPECT_EQ (lampOf (c, {}).getARGB(), roles[role].getARGB());
    }
}

TEST_F (LampTest, RoleFollowsASkinChange)
{
    setLamp (c, pal().deck2);
    EXPECT_EQ ((int) c.getProperties()["lampRole"], 1);
    EXPECT_FALSE (hasRaw());

    for (int skin = 1; skin < 6; ++skin)
    {
        // Only the index changes here; the stored role 1 must find each skin's own deck2.
        skinIndex() = skin;
        EXPECT_EQ (lampOf (c, {}).getARGB(), skins()[(size_t) skin].deck2.getARGB()) << skin;
    }
}

TEST_F (LampTest, RawColourKeepsItsValueInEverySkin)
{
    // The RGB still equals deck2, so landing in raw storage shows that alpha takes part in the
    // match.
    const auto halfDeck2 = pal().deck2.withAlpha ((juce::uint8) 0x80);
    setLamp (c, halfDeck2);
    EXPECT_TRUE (hasRaw());
    EXPECT_FALSE (hasRole());

    for (int skin = 0; skin < 6; ++skin)
    {
        skinIndex() = skin;
        EXPECT_EQ (lampOf (c, {}).getARGB(), halfDeck2.getARGB());
    }
}

TEST_F (LampTest, WhiteIsStoredZeroExtended)
{
    // White is no lamp colour of NOCHE, so it goes in raw.
    setLamp (c, Colour (0xffffffff));
    const auto& v = c.getProperties()["lamp"];
    EXPECT_TRUE (v.isInt64());
    // Held as a signed 32-bit int, 0xffffffff would read back as -1.
    EXPECT_EQ ((juce::int64) v, (juce::int64) 4294967295LL);
    EXPECT_EQ (lampOf (c, {}).getARGB(), 0xffffffffu);
}

TEST_F (LampTest, SettingOneKindRemovesTheOther)
{
    setLamp (c, pal().alarm);
    setLamp (c, Colour (0xff102030));
    EXPECT_TRUE (hasRaw());
    EXPECT_FALSE (hasRole());

    setLamp (c, pal().hot);
    EXPECT_TRUE (hasRole());
    EXPECT_FALSE (hasRaw());
    EXPECT_EQ ((int) c.getProperties()["lampRole"], 6);
}

TEST_F (LampTest, EqualColoursTakeTheFirstRole)
{
    skinIndex() = 5;   // the day skin's bright equals its text
    setLamp (c, pal().bright);
    // Bright is role 7, but the search meets the equal text colour at role 4 first.
    EXPECT_EQ ((int) c.getProperties()["lampRole"], 4);

    skinIndex() = 0;
    EXPECT_EQ (lampOf (c, {}).getARGB(), skins()[0].text.getARGB());

    // The night-strobe skin's bright sits one step below white to stay role 7.
    skinIndex() = 3;
    setLamp (c, pal().bright);
    EXPECT_EQ ((int) c.getProperties()["lampRole"], 7);
}

TEST_F (LampTest, BothPropertiesShowTheRoleAndBadRolesReadAsText)
{
    c.getProperties().set ("lamp", (juce::int64) 0xff00ff00);
    c.getProperties().set ("lampRole", 3);
    EXPECT_EQ (lampOf (c, {}).getARGB(), pal().deck4.getARGB());

    // Valid roles are 0 to 7, so -1 and 8 sit just outside each end.
    for (int bad : { -1, 8, 1000 })
    {
        c.getProperties().set ("lampRole", bad);
        EXPECT_EQ (lampOf (c, {}).getARGB(), pal().text.getARGB()) << bad;
    }
}
} // namespace
