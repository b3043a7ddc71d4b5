/*
 * Paints buttons, knobs, faders, boxes and lettering onto one picture per skin and saves it as PNG
 * for a person to judge. The assertions cover only the writing and, for the full sheets, reading
 * the file back. controlSheet() sets up the scaled canvas and passes it to the drawing functions,
 * each of which is given the height it starts at. Colours are read from pal() while drawing, so
 * skinIndex() must be set before a sheet is made.
 */
#include "look/LookAndFeel.h"
#include "look/Mark.h"
#include "look/Render.h"
#include "look/SkinFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace corandel::look;

constexpr float kPi = juce::MathConstants<float>::pi;
constexpr int kScale = 2;   // drawn at twice the size, for a person to look at

// For literals with accented letters. The plain juce::String constructor from const char* expects
// ASCII, so the bytes have to be marked as UTF-8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// One sheet per skin with every control in every state the look draws, the
// header words and the credits symbol. Each control is clipped to its own
// bounds, as JUCE paints it.
class Sheet
{
public:
    Sheet (LookAndFeel& lf, juce::Graphics& g) : lf (lf), g (g) {}

    // The text box is 18 high and callers start their controls 20 below y, so the two stay apart.
    void heading (const juce::String& text, int y)
    {
        g.setColour (pal().quiet());
        g.setFont (font (6.5f));
        g.drawText (text, 12, y, 600, 18, juce::Justification::centredLeft);
    }

    // The button is a local that never joins a window. Its toggle, enabled and lamp state is set
    // on it, while hover and down are passed straight to the look, since no mouse is involved.
    void button (const juce::String& text, juce::Rectangle<int> r, juce::Colour lamp, bool lit, bool highlighted = false,
                 bool down = false, bool enabled = true, bool big = false)
    {
        juce::TextButton b (text);
        b.setSize (r.getWidth(), r.getHeight());
        b.setClickingTogglesState (true);
        b.setToggleState (lit, juce::dontSendNotification);
        b.setEnabled (enabled);
        if (big)
            b.getProperties().set ("big", true);
        setLamp (b, lamp);
        inCell (r, [&] {
            lf.drawButtonBackground (g, b, {}, highlighted, down);
            lf.drawButtonText (g, b, highlighted, down);
        });
    }

    // pos runs from 0 to 1 over an arc from 1.2 pi to 2.8 pi, clockwise from the top, so 0.5 gives
    // 2 pi, straight up. property names a flag to set on the slider; null sets none.
    void knob (juce::Rectangle<int> r, float pos, juce::Colour lamp, const char* property = nullptr)
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        if (property != nullptr)
            s.getProperties().set (property, true);
        setLamp (s, lamp);
        inCell (r, [&] { lf.drawRotarySlider (g, 0, 0, r.getWidth(), r.getHeight(), pos, 1.2f * kPi, 2.8f * kPi, s); });
    }

    void fader (juce::Rectangle<int> r, float proportion, juce::Colour lamp, bool vertical)
    {
        juce::Slider s (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        setLamp (s, lamp);
        // The look wants a pixel position, not a proportion, and the track is inset by 10 at both
        // ends. Vertical positions grow downwards, so the proportion is flipped: at a height of
        // 160 the travel is 140, and 0, 0.5 and 1 give 150, 80 and 10. A horizontal fader 220 wide
        // at 0.2 gives 50.
        const float travel = vertical ? (float) r.getHeight() - 20 : (float) r.getWidth() - 20;
        const float pos = vertical ? 10 + (1 - proportion) * travel : 10 + proportion * travel;
        inCell (r, [&] {
            // The inset applies to the long axis only. The two zeros are the extra thumb positions
            // of two- and three-value sliders, which these single-thumb styles do not have.
            if (vertical)
                lf.drawLinearSlider (g, 0, 10, r.getWidth(), r.getHeight() - 20, pos, 0, 0, s.getSliderStyle(), s);
            else
                lf.drawLinearSlider (g, 10, 0, r.getWidth() - 20, r.getHeight(), pos, 0, 0, s.getSliderStyle(), s);
        });
    }

    void combo (juce::Rectangle<int> r, const juce::String& text)
    {
        juce::ComboBox c;
        inCell (r, [&] {
            lf.drawComboBox (g, r.getWidth(), r.getHeight(), false, 0, 0, r.getWidth(), r.getHeight(), c);
            // In JUCE a combo box's text belongs to a child label, not to drawComboBox, so it is
            // drawn here by hand. The text runs from 8 to 18 short of the right edge, clear of the
            // arrow end.
            g.setColour (pal().text);
            g.setFont (lf.getComboBoxFont (c));
            g.drawText (text, 8, 0, r.getWidth() - 26, r.getHeight(), juce::Justification::centredLeft);
        });
    }

    void tooltip (juce::Point<int> at, const juce::String& text)
    {
        // The look chooses the size from the text; only the position is replaced. The large parent
        // area gives the tip ample room.
        const auto r = lf.getTooltipBounds (text, {}, { 0, 0, 4000, 4000 }).withPosition (at);
        inCell (r, [&] { lf.drawTooltip (g, text, r.getWidth(), r.getHeight()); });
    }

private:
    template <typename Draw>
    void inCell (juce::Rectangle<int> r, Draw&& draw)
    {
        // Restores both clip and origin at the end, so the next cell starts in sheet coordinates
        // again.
        juce::Graphics::ScopedSaveState state (g);
        // Must come before setOrigin: r is in sheet coordinates, and after the move it would be
        // offset twice.
        g.reduceClipRegion (r);
        g.setOrigin (r.getPosition());
        draw();
    }

    // Neither reference is owned; both must outlive the Sheet.
    LookAndFeel& lf;
    juce::Graphics& g;
};

void drawButtons (Sheet& s, int y)
{
    const auto& p = pal();
    s.heading ("BUTTONS: UNLIT, HOVER, DOWN, DISABLED; LIT IN EVERY LAMP; LIT DOWN, LIT DISABLED", y);
    y += 20;
    int x = 12;
    // Returns the current x and moves on by the width plus a gap of 8: after a 90-wide button at
    // 12 the next one starts at 110.
    auto next = [&x] (int w) { const int at = x; x += w + 8; return at; };
    s.button ("LOOP", { next (90), y, 90, 28 }, p.deck1, false);
    s.button ("LOOP", { next (90), y, 90, 28 }, p.deck1, false, true);
    s.button ("LOOP", { next (90), y, 90, 28 }, p.deck1, false, true, true);
    s.button ("LOOP", { next (90), y, 90, 28 }, p.deck1, false, false, false, false);
    const std::pair<const char*, juce::Colour> lamps[] { { "DECK 1", p.deck1 }, { "DECK 2", p.deck2 }, { "DECK 3", p.deck3 },
                                                         { "DECK 4", p.deck4 }, { "REC", p.alarm }, { "HOT", p.hot } };
    for (const auto& [name, lamp] : lamps)
        s.button (name, { next (70), y, 70, 28 }, lamp, true);

    y += 40;
    x = 12;
    s.button ("BRIGHT", { next (70), y, 70, 28 }, p.bright, true);
    s.button ("TEXT", { next (70), y, 70, 28 }, p.text, true);
    s.button ("PALE", { next (70), y, 70, 28 }, juce::Colour (0xFFFFF0A0), true);
    s.button ("DEEP RED", { next (70), y, 70, 28 }, juce::Colour (0xFF8B0000), true);
    s.button ("DOWN", { next (70), y, 70, 28 }, p.deck2, true, false, true);
    s.button ("OFF LIT", { next (70), y, 70, 28 }, p.deck3, true, false, false, false);
    // The 40-high buttons start 6 higher, half of 40 - 28, so they share a centre line with the
    // 28-high ones.
    s.button ("PLAY", { next (90), y - 6, 90, 40 }, p.deck1, true, false, false, true, true);
    s.button ("CUE", { next (90), y - 6, 90, 40 }, p.deck1, false, false, false, true, true);
    // Two labels too long for 60 pixels: this one can break at a space, the next is a single word
    // and cannot.
    s.button ("SLOW BURN OPENER", { next (60), y - 6, 60, 40 }, p.deck4, false);
    s.button ("SUPERCALIFRAGILISTIC", { next (60), y, 60, 28 }, p.deck4, true);
}

void drawKnobs (Sheet& s, int y)
{
    const auto& p = pal();
    s.heading ("KNOBS: 0, 0.3, 0.75, 1 / BIPOLAR 0.5, 0.2, 0.85 / KILL 0.01, 0.5 / 32 AND 72 PX", y);
    y += 20;
    int x = 12;
    // Centres each knob in a band 72 high: size 48 starts 12 down, size 32 starts 20 down, and
    // size 72 fills it.
    auto cell = [&] (int size) { const juce::Rectangle<int> r { x, y + (72 - size) / 2, size, size }; x += size + 12; return r; };
    s.knob (cell (48), 0.0f, p.deck1);
    s.knob (cell (48), 0.3f, p.deck1);
    s.knob (cell (48), 0.75f, p.deck2);
    s.knob (cell (48), 1.0f, p.deck3);
    s.knob (cell (48), 0.5f, p.deck4, "bipolar");
    s.knob (cell (48), 0.2f, p.deck4, "bipolar");
    s.knob (cell (48), 0.85f, p.deck4, "bipolar");
    s.knob (cell (48), 0.01f, p.text, "kill");
    s.knob (cell (48), 0.5f, p.text, "kill");
    s.knob (cell (32), 0.6f, p.hot);
    s.knob (cell (72), 0.6f, p.alarm);
}

void drawFadersAndBoxes (Sheet& s, int y)
{
    const auto& p = pal();
    s.heading ("FADERS: CHANNEL 0, 0.5, 1 / TEMPO / CROSSFADER / COMBO BOX / TOOLTIP", y);
    y += 20;
    s.fader ({ 12, y, 40, 160 }, 0.0f, p.deck1, true);
    s.fader ({ 60, y, 40, 160 }, 0.5f, p.deck2, true);
    s.fader ({ 108, y, 40, 160 }, 1.0f, p.deck3, true);
    s.fader ({ 156, y, 30, 160 }, 0.7f, p.text, true);
    s.fader ({ 210, y, 220, 40 }, 0.5f, p.text, false);
    s.fader ({ 210, y + 50, 220, 40 }, 0.2f, p.deck4, false);
    s.combo ({ 210, y + 110, 160, 24 }, "CLASSIC");
    s.tooltip ({ 460, y }, "Starts or stops the deck");
    // Long on purpose, to show how a tip is shaped when its text is more than a short phrase.
    s.tooltip ({ 460, y + 40 }, "Jumps by the pad's length, keeping the beat phase, and moves an active loop along with it "
                                "so the groove never breaks");
}

void drawLettering (juce::Graphics& g, int y)
{
    const auto& p = pal();
    const tarn::mark::Colours vargento { p.text, p.deck2, p.dim };

    // The header at its real cap height, then large; the faint copies sit behind the second word.
    for (float size : { 13.0f, 40.0f })
    {
        const float base = (float) y + size + 8;
        // The second word starts after the first one's width and a gap of 40 units, all scaled by
        // size / 48. At size 13 the gap is about 10.8 pixels.
        const float second = 12 + (tarn::mark::wordUnits ("TARN") + 40) * size / 48;
        tarn::mark::word (g, "TARN", 12, base, size, { p.quiet(), p.quiet(), p.quiet() }, {}, false, {}, false);
        // Drawn before the solid word so that they stay behind it. Their alpha follows the skin's
        // glow, and at a glow of 0 they disappear.
        for (float shift : { -1.8f, -1.2f, -0.6f, 0.6f, 1.2f, 1.8f })
        {
            const auto faint = p.deck2.withAlpha (0.12f * p.glow);
            tarn::mark::word (g, "VARGENTO", second + shift, base, size, { faint, faint, faint }, {}, true, {}, false);
        }
        tarn::mark::word (g, "VARGENTO", second, base, size, vargento, {}, true, {}, true);
        // Starting from 390, the two sizes take 33 and 60, so the lines after the loop are placed
        // from 483.
        y += (int) size + 20;
    }

    const float base = (float) y + 36;
    tarn::mark::word (g, utf8 ("MEDIODÍA"), 12, base, 28, vargento, {}, true, {}, false);
    tarn::mark::word (g, utf8 ("ÁÉÍÓÚÑØ QW"), 320, base, 28, vargento, {}, false, {}, false);
    tarn::mark::word (g, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 12, base + 44, 22, { p.text, p.deck1, p.dim }, {}, false, {}, true);
}

void drawCredits (juce::Graphics& g, int y)
{
    const auto& p = pal();
    const tarn::mark::Colours c { p.text, p.deck1, p.dim };
    const float k = 0.8f;
    tarn::mark::symbol (g, { 12, (float) y, 112 * k, 112 * k }, c, {}, true);
    // Centres the word on the symbol beside it: the baseline is half the 48-unit letter height
    // below the middle of the 112-unit symbol, which is y + 64 at k = 0.8.
    tarn::mark::word (g, "VARGENTO", 12 + 134 * k, (float) y + 56 * k + 24 * k, 48 * k, c, {}, true, {}, false);
    tarn::mark::symbol (g, { 760, (float) y, 40, 40 }, c, {}, true);
    tarn::mark::symbol (g, { 760, (float) y + 44, 60, 60 }, c, {}, true);
    tarn::mark::symbol (g, { 830, (float) y, 130, 130 }, c, {}, true);
}

// area is in sheet coordinates and scale only sets the pixels per unit, so the defaults give 1960
// x 1520. Everything is drawn whatever the area; what falls outside the image is cut off.
juce::Image controlSheet (LookAndFeel& lf, int scale = kScale, juce::Rectangle<int> area = { 0, 0, 980, 760 })
{
    juce::Image image (juce::Image::RGB, area.getWidth() * scale, area.getHeight() * scale, true);
    juce::Graphics g (image);
    // The shift comes before the scaling, so it is in sheet units and brings the area's corner to
    // the image's corner at any scale.
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled ((float) scale));
    g.fillAll (pal().panel);

    Sheet sheet (lf, g);
    drawButtons (sheet, 8);
    drawKnobs (sheet, 100);
    // The start heights are set by hand. The faders reach 200 + 20 + 160 = 380, just short of the
    // lettering at 390, so a taller block means moving those below it.
    drawFadersAndBoxes (sheet, 200);
    drawLettering (g, 390);
    drawCredits (g, 620);
    return image;
}

using ControlSheetTest = test::GuiSkinTest;

TEST_F (ControlSheetTest, WritesOneSheetPerSkin)
{
    LookAndFeel lf;
    for (int skin = 0; skin < (int) skins().size(); ++skin)
    {
        skinIndex() = skin;
        lf.apply();
        const auto image = controlSheet (lf);
        const auto file = test::picturesFolder().getChildFile ("controls-" + juce::String (skin) + "-"
                                                                + skinName (skin).replace (utf8 ("Í"), "I").toLowerCase() + ".png");
        // FileOutputStream appends to an existing file. Without this a second run would put its
        // picture after the old one, and the old one would be read back.
        file.deleteFile();
        {
            // The inner scope closes the stream, so its buffered bytes are on disk before the file
            // is loaded.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }
        const auto back = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (back.getWidth(), image.getWidth()) << file.getFullPathName();
        // Point (2, 2) is in the bare margin, since the drawing starts at x = 12 and y = 8. PNG
        // keeps colours exactly, so no tolerance is needed.
        EXPECT_EQ (back.getPixelAt (2, 2), pal().panel);
    }

    // A close look at the edges, halos and glows of a few controls, one device pixel per logical one.
    for (int skin : { 0, 5 })
    {
        skinIndex() = skin;
        const auto file = test::picturesFolder().getChildFile ("controls-close-" + juce::String (skin) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        // At scale 1, the top left 330 x 200 holds the start of both button rows and of the knob
        // row, which ends at 192.
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (controlSheet (lf, 1, { 0, 0, 330, 200 }), out));
    }
}
} // namespace
