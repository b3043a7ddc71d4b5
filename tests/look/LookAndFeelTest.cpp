/*
 * Checks that a LookAndFeel copies the current skin's palette into JUCE's colour ids, on
 * construction and again on each apply(), and that it supplies the fonts. The colour tests set
 * skinIndex() first, build or re-apply the object, then compare every row of one id table with the
 * expected palette. The typefaces sit in slots shared by all LookAndFeel objects, reached through
 * textFace() and signFace(): they are filled while at least one object lives and emptied with the
 * last. Font tests therefore keep an object alive while they measure.
 */
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace corandel::look;
using juce::Colour;

using LookAndFeelTest = test::GuiSkinTest;

// The ids apply() sets, with their numeric values as JUCE defines them, and
// the palette colour each takes.
struct IdRow
{
    // The id comes from the JUCE headers and the value beside it is a literal, so a changed or
    // mistyped id shows up as a mismatch between the two.
    int id;
    int value;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    Colour (*colour) (const Palette&);
};

// Most rows name a palette colour directly, but two derive theirs. The popup highlight keeps the
// low 24 bits of the text colour and sets alpha to 0xe6, which is 230 of 255 or about 90 %. The
// table header text is the dim colour after reach has brought it to a ratio of at least 5 against
// the panel.
const IdRow kIds[] = {
    { juce::ResizableWindow::backgroundColourId, 0x1005700, [] (const Palette& p) { return p.background; } },
    { juce::DocumentWindow::textColourId, 0x1005701, [] (const Palette& p) { return p.text; } },
    { juce::PopupMenu::backgroundColourId, 0x1000700, [] (const Palette& p) { return p.raised; } },
    { juce::PopupMenu::textColourId, 0x1000600, [] (const Palette& p) { return p.text; } },
    { juce::PopupMenu::highlightedBackgroundColourId, 0x1000900, [] (const Palette& p) { return Colour ((p.text.getARGB() & 0x00ffffffu) | 0xe6000000u); } },
    { juce::PopupMenu::highlightedTextColourId, 0x1000800, [] (const Palette& p) { return p.background; } },
    { juce::TextEditor::backgroundColourId, 0x1000200, [] (const Palette& p) { return p.background; } },
    { juce::TextEditor::textColourId, 0x1000201, [] (const Palette& p) { return p.text; } },
    { juce::TextEditor::outlineColourId, 0x1000205, [] (const Palette& p) { return p.edge; } },
    { juce::TextEditor::focusedOutlineColourId, 0x1000206, [] (const Palette& p) { return p.dim; } },
    { juce::CaretComponent::caretColourId, 0x1000204, [] (const Palette& p) { return p.text; } },
    { juce::ListBox::backgroundColourId, 0x1002800, [] (const Palette& p) { return p.panel; } },
    { juce::ListBox::textColourId, 0x1002820, [] (const Palette& p) { return p.text; } },
    { juce::ComboBox::backgroundColourId, 0x1000b00, [] (const Palette& p) { return p.background; } },
    { juce::ComboBox::textColourId, 0x1000a00, [] (const Palette& p) { return p.text; } },
    { juce::ComboBox::outlineColourId, 0x1000c00, [] (const Palette& p) { return p.edge; } },
    { juce::ComboBox::arrowColourId, 0x1000e00, [] (const Palette& p) { return p.dim; } },
    { juce::Label::textColourId, 0x1000281, [] (const Palette& p) { return p.text; } },
    { juce::TooltipWindow::backgroundColourId, 0x1001b00, [] (const Palette& p) { return p.raised; } },
    { juce::TooltipWindow::textColourId, 0x1001c00, [] (const Palette& p) { return p.text; } },
    { juce::TooltipWindow::outlineColourId, 0x1001c10, [] (const Palette& p) { return p.edge; } },
    { juce::AlertWindow::backgroundColourId, 0x1001800, [] (const Palette& p) { return p.panel; } },
    { juce::AlertWindow::textColourId, 0x1001810, [] (const Palette& p) { return p.text; } },
    { juce::AlertWindow::outlineColourId, 0x1001820, [] (const Palette& p) { return p.edge; } },
    { juce::TextButton::buttonColourId, 0x1000100, [] (const Palette& p) { return p.background; } },
    { juce::TextButton::textColourOffId, 0x1000102, [] (const Palette& p) { return p.text; } },
    { juce::ScrollBar::thumbColourId, 0x1000400, [] (const Palette& p) { return p.edge; } },
    { juce::TableHeaderComponent::backgroundColourId, 0x1003810, [] (const Palette& p) { return p.panel; } },
    { juce::TableHeaderComponent::textColourId, 0x1003800, [] (const Palette& p) { return tarn::legible::reach (p.dim, p.panel, 5.0f); } },
    { juce::TableHeaderComponent::outlineColourId, 0x1003820, [] (const Palette& p) { return p.rule; } },
    { juce::TableHeaderComponent::highlightColourId, 0x1003830, [] (const Palette& p) { return p.raised; } },
};

void expectPaletteApplied (const juce::LookAndFeel& lf, const Palette& p)
{
    for (const auto& row : kIds)
    {
        // Asks first whether the id is set at all, since findColour falls back to black for an
        // unknown id and could then match by chance. A failed ASSERT leaves only this helper, and
        // the calling test carries on.
        ASSERT_TRUE (lf.isColourSpecified (row.id)) << std::hex << row.value;
        EXPECT_EQ (lf.findColour (row.id).getARGB(), row.colour (p).getARGB()) << p.name << " id " << std::hex << row.value;
    }
}

TEST_F (LookAndFeelTest, ColourIdsHaveTheirKnownValues)
{
    // Guards the table's length, so a row dropped by accident is noticed; the loops over the table
    // would simply pass without it.
    EXPECT_EQ (std::size (kIds), 31u);
    for (const auto& row : kIds)
        EXPECT_EQ (row.id, row.value);
}

TEST_F (LookAndFeelTest, ConstructionAppliesTheCurrentSkin)
{
    skinIndex() = 3;
    // No apply() call follows, so the colours checked below can only come from the constructor.
    LookAndFeel lf;
    expectPaletteApplied (lf, skins()[3]);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId).getAlpha(), 0xE6);
}

TEST_F (LookAndFeelTest, ApplyFollowsEverySkin)
{
    LookAndFeel lf;
    for (int i = 0; i < (int) skins().size(); ++i)
    {
        skinIndex() = i;
        // The same object is used for all skins, so each pass must overwrite every colour left by
        // the one before.
        lf.apply();
        expectPaletteApplied (lf, skins()[(size_t) i]);
    }
}

TEST_F (LookAndFeelTest, ApplyTwiceKeepsTheSecondSkinAndOtherIdsStayDefault)
{
    LookAndFeel lf;
    // An untouched base-class object serves as the reference for the ids that apply() does not
    // set.
    juce::LookAndFeel_V4 plain;

    skinIndex() = 1;
    lf.apply();
    skinIndex() = 5;
    lf.apply();
    expectPaletteApplied (lf, skins()[5]);

    // Ids apply() leaves alone keep the base class's dark scheme.
    for (int id : { (int) juce::Slider::thumbColourId, (int) juce::Slider::trackColourId,
                    (int) juce::ToggleButton::tickColourId, (int) juce::TextButton::buttonOnColourId })
        EXPECT_EQ (lf.findColour (id).getARGB(), plain.findColour (id).getARGB()) << std::hex << id;
}

TEST_F (LookAndFeelTest, BecomesTheDesktopDefaultWithoutADisplay)
{
    auto lf = std::make_unique<LookAndFeel>();
    // The desktop does not take ownership, so lf must stay alive for as long as it is the default.
    juce::Desktop::getInstance().setDefaultLookAndFeel (lf.get());
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), lf.get());

    juce::Label label;
    // The label has no parent and no look-and-feel of its own, so its lookup ends at the desktop
    // default.
    EXPECT_EQ (&label.getLookAndFeel(), lf.get());
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), pal().text.getARGB());

    // Passing nullptr brings back JUCE's own default. This comes before the reset so that the
    // desktop does not refer to a deleted object.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lf.reset();
}

TEST_F (LookAndFeelTest, EmbeddedTypefacesBecomeTheTextAndSignFaces)
{
    const auto textBytes = embeddedResource ("SairaCondensedSemiBold_ttf");
    const auto signBytes = embeddedResource ("SyncopateBold_ttf");

    LookAndFeel lf;
    // Checked after lf is built, so the branch also shows that construction copes with absent font
    // data and leaves both slots null.
    if (textBytes.data == nullptr || signBytes.data == nullptr)
    {
        // A build without the resources: both faces stay empty, text still draws.
        EXPECT_EQ (textFace(), nullptr);
        EXPECT_EQ (signFace(), nullptr);
        GTEST_SKIP() << "built without embedded resources";
    }

    // The embedded bytes are the committed font files, whole.
    const juce::File resources = juce::File (CORANDEL_TEST_DATA).getSiblingFile ("..").getChildFile ("resources");
    // The path above climbs two levels, since a sibling named ".." is the parent of the containing
    // folder: a data path of a/tests/data would lead to a/resources.
    juce::MemoryBlock textFile, signFile;
    ASSERT_TRUE (resources.getChildFile ("SairaCondensed-SemiBold.ttf").loadFileAsData (textFile));
    ASSERT_TRUE (resources.getChildFile ("Syncopate-Bold.ttf").loadFileAsData (signFile));
    // MemoryBlock equality compares size and content, so a truncated or padded resource fails as
    // well.
    EXPECT_EQ (textFile, juce::MemoryBlock (textBytes.data, textBytes.size));
    EXPECT_EQ (signFile, juce::MemoryBlock (signBytes.data, signBytes.size));
    ASSERT_NE (textFace(), nullptr);
    ASSERT_NE (signFace(), nullptr);
    EXPECT_TRUE (textFace()->getName().containsIgnoreCase ("Saira")) << textFace()->getName();
    EXPECT_TRUE (signFace()->getName().containsIgnoreCase ("Syncopate")) << signFace()->getName();

    // The default sans-serif name resolves to the text face, in JUCE's own
    // components too.
    const juce::Font plainDefault (14.0f);
    // Compares the pointers, not the names: the lookup must hand out the very object held in the
    // shared slot.
    EXPECT_EQ (lf.getTypefaceForFont (plainDefault).get(), textFace().get());
    EXPECT_EQ (font (10.0f).getTypefaceName(), textFace()->getName());
}

TEST_F (LookAndFeelTest, TheLastLookAndFeelReleasesTheTypefaces)
{
    if (embeddedResource ("SairaCondensedSemiBold_ttf").data == nullptr)
        GTEST_SKIP() << "built without embedded resources";
    auto first = std::make_unique<LookAndFeel>();
    {
        // This object dies at the closing brace while the first is still alive, which must not
        // empty the shared slots.
        LookAndFeel second;
    }
    EXPECT_NE (textFace(), nullptr);   // the first still draws with them
    EXPECT_NE (signFace(), nullptr);
    // Held by unique_ptr so that the last object can be destroyed before the test ends and the
    // slots inspected afterwards.
    first.reset();
    EXPECT_EQ (textFace(), nullptr);
    EXPECT_EQ (signFace(), nullptr);
}

TEST (Typefaces, UnusableBytesGiveNoFace)
{
    // This is a plain TEST without the skin fixture, so it starts JUCE itself, and the initialiser
    // must outlive the typefaces made below.
    juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_EQ (typefaceFrom ({}), nullptr);

    const char garbage[] = "this is not a font file, just some bytes";
    // Here sizeof also counts the terminating zero, which makes no difference to bytes that are
    // not a font.
    EXPECT_EQ (typefaceFrom ({ garbage, sizeof (garbage) }), nullptr);

    EXPECT_EQ (embeddedResource ("no_such_resource").data, nullptr);
    EXPECT_EQ (embeddedResource ("").size, 0u);
    // A font cut short still gives no face or a face that draws safely.
    const auto whole = embeddedResource ("SyncopateBold_ttf");
    if (whole.data != nullptr)
    {
        // A cut may yield no face, which is accepted and skipped. When there is one, the calls
        // below have no expected result; the test only needs them to return.
        for (size_t cut : { (size_t) 12, (size_t) 200, (size_t) 2000, whole.size / 2 })
            if (auto face = typefaceFrom ({ whole.data, cut }))
            {
                juce::Path outline;
                // The argument is a glyph number, so 'A' means glyph 65 and not necessarily the
                // letter A. A face without a name is asked for glyph 0 instead.
                face->getOutlineForGlyph (face->getName().isEmpty() ? 0 : 'A', outline);
                juce::ignoreUnused (face->getStringWidth ("TARN"));
            }
    }

    // A file name is not a resource name.
    EXPECT_EQ (embeddedResource ("SairaCondensed-SemiBold.ttf").data, nullptr);
}

TEST_F (LookAndFeelTest, FontHeightsForNominalSizes)
{
    LookAndFeel lf;
    struct Case { float size; float height; };
    const Case fonts[] = { { 0.0f, 17.574369f }, { -4.0f, 17.574369f }, { 6.0f, 17.574369f },
                           { std::numeric_limits<float>::quiet_NaN(), 17.574369f }, { 7.0f, 20.503433f } };
    // Sizes below 6 count as 6, and so does NaN. The height is about 2.92906 times the size: 6
    // gives 17.574 and 7 gives 20.503.
    for (const auto& c : fonts)
        EXPECT_NEAR (font (c.size).getHeight(), c.height, 1e-4f) << c.size;

    // The monospaced font has the same floor of 6 but a factor of about 2.03175, so 3 gives the
    // height of size 6, 12.190, and 9 gives 18.286.
    EXPECT_NEAR (mono (3.0f).getHeight(), 12.190476f, 1e-4f);
    EXPECT_NEAR (mono (9.0f).getHeight(), 18.285713f, 1e-4f);
    EXPECT_EQ (mono (9.0f).getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (mono (9.0f).getTypefaceStyle(), "Regular");
}

TEST_F (LookAndFeelTest, FontFallsBackToPlainSansSerifWithoutTheTextFace)
{
    LookAndFeel lf;
    // Copies the pointer out of the slot, which keeps the typeface alive while the slot is null.
    const auto saved = textFace();
    textFace() = nullptr;

    const auto f = font (7.0f);
    EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (f.getStyleFlags(), juce::Font::plain);
    // Same height as size 7 with the text face present, so losing the face does not change the
    // text size.
    EXPECT_NEAR (f.getHeight(), 20.503433f, 1e-4f);

    // Puts the face back before lf is destroyed. The checks above are EXPECTs, which do not leave
    // the test on failure, so this line is still reached.
    textFace() = saved;
}
} // namespace
