/*
 * Shows the credits as a page over a parent component, fading its lines in one after another under
 * a slowly moving light. build picks a text size and layout turns the table into items with fixed
 * areas; paint draws those items shifted by scroll. The timer advances time, from which the fades
 * and the light's position are computed, so showing the page again restarts them by setting time
 * to zero. Mouse and keys change hovered or scroll, or end in close.
 */
#include "window/ThanksPage.h"

#include "look/Mark.h"

#include <cmath>

namespace tarn::thanks
{
namespace
{
const juce::Colour kTop { 0xFF161615 }, kBottom { 0xFF0C0C0B }, kLight { 0xFFFFF4DC };
const juce::Colour kBright { 0xFFDCD8CC }, kBody { 0xFF8A877E }, kQuiet { 0xFF56544E }, kAccent { 0xFF3FD8F0 };

// Rounds to the nearest step, so 0.25 becomes 64; values outside 0 to 1 end at 0 or 255.
juce::uint8 alphaByte (float a)
{
    return a >= 1.0f ? (juce::uint8) 255 : (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (a * 255.0f));
}

// The word of the mark: "TARN" and the rest of the product's name.
juce::String markWord (const juce::String& name, bool& bare)
{
    // A name without the prefix leaves rest empty and is drawn as the bare word too. The 5 skips
    // the four letters and the space.
    juce::String rest;
    if (name.startsWithIgnoreCase ("TARN "))
        rest = name.substring (5).trim();
    bare = rest.isEmpty() || rest == "TARN";
    return bare ? juce::String ("TARN") : "TARN " + rest;
}
} // namespace

Page::Page (juce::String productName) : name (std::move (productName))
{
    setWantsKeyboardFocus (true);
    // An opaque component must cover its whole area; paint does so with the ground image.
    setOpaque (true);
}

juce::Font Page::engraved (float size, float kerning)
{
    return juce::Font (size).withExtraKerningFactor (kerning);
}

void Page::showOver (juce::Component& parent)
{
    if (getParentComponent() != &parent)
        parent.addChildComponent (this);
    // A handler set by the owner is kept, and then has to hide the page itself, since close does
    // no more than stop the timer and call it.
    if (! onClose)
        onClose = [this] {
            stopTimer();
            setVisible (false);
        };
    setBounds (0, 0, parent.getWidth(), parent.getHeight());
    setVisible (true);
    scroll = 0;
    time = 0;
    startTimer (kFastMs);
    toFront (true);
}

void Page::resized()
{
    build (getWidth(), getHeight());
}

// Tries text sizes from 17 down to 11 in steps of a half, at most 13 layouts, and keeps the first
// whose content fits above the 30-pixel strip for the hint. At 11 it stops regardless and the page
// scrolls.
void Page::build (int W, int H)
{
    items.clear();
    contentHeight = 0;
    if (W <= 0 || H <= 0)
        return;
    const float V = (float) H - 30.0f;
    float S = 17.0f;
    for (;;)
    {
        layout (S, W);
        if (S <= 11.0f || contentHeight <= V)
            break;
        S -= 0.5f;
    }
    textSize = S;
    // Shorter content is centred by moving the items; contentHeight stays as it was, so there is
    // still nothing to scroll. With V 900 and content 700 they move down by 100.
    if (V > contentHeight)
        for (auto& item : items)
            item.area.translate (0, (V - contentHeight) / 2.0f);
    // A resize can shorten the scroll range, so the old position is brought back inside it.
    scroll = juce::jlimit (0.0f, juce::jmax (0.0f, contentHeight - V), scroll);
}

// Places everything from top to bottom with y as the cursor and k scaling most distances. The
// column is at most 1100 wide: W 1440 gives cw 1100 and a margin of 170, W 800 gives 720 and 40.
void Page::layout (float S, int W)
{
    items.clear();
    const float k = S / 17.0f;
    const float cw = (float) juce::jmin (1100, W - 80);
    const float m = ((float) W - cw) / 2.0f;
    float y = 34.0f * k;
    float order = 0;

    // Adds one centred line and moves y below it. A wanted width of zero, or one wider than the
    // column, becomes the column width. order counts up with each item and later delays its fade.
    auto add = [&] (const juce::String& text, juce::Font font, float h, Style style, float wanted, const juce::String& note = {}) {
        const float width = wanted > 0 && wanted <= cw ? wanted : cw;
        items.push_back ({ text, font, { ((float) W - width) / 2.0f, y, width, h }, style, order++, note });
        y += h;
    };

    struct Pending
    {
        juce::String text, note;
        float width;
    };
    std::vector<Pending> row;
    const auto nameFont = engraved (S, 0.1f);
    const float gap = 30.0f * k;
    // Names are collected first because a row can be centred only when its total width is known.
    // Widths 100, 80 and 60 with gaps of 30 make 300, which starts 400 into a column of 1100. Must
    // run before any other kind of line and once at the end, or the waiting names would land out
    // of place or be lost.
    auto placeRow = [&] {
        if (row.empty())
            return;
        float total = 0;
        for (const auto& n : row)
            total += n.width;
        total += gap * (float) (row.size() - 1);
        float start = m + (cw - total) / 2.0f;
        for (const auto& n : row)
        {
            items.push_back ({ n.text, nameFont, { start - 2.0f, y, n.width + 4.0f, 1.75f * S }, nameStyle, order++, n.note });
            start += n.width + gap;
        }
        y += 1.75f * S;
        row.clear();
    };

    add ({}, engraved (12, 0), 76.0f * k, markStyle, juce::jmin (620.0f * k, cw));
    y += 18.0f * k;
    add ("THANK YOU", engraved (12, 0.5f), 18, label, 0);
    add (name + " is built on these projects.", engraved (11.5f, 0.05f), 18, body, 0);
    y += 22.0f * k;

    for (const auto& e : table)
    {
        // Table text is UTF-8, so it is decoded explicitly; a null pointer becomes an empty
        // string.
        const juce::String text = juce::CharPointer_UTF8 (e.text != nullptr ? e.text : "");
        const juce::String note = juce::CharPointer_UTF8 (e.note != nullptr ? e.note : "");
        if (e.kind == 1)
        {
            const auto upper = text.toUpperCase();
            const float width = nameFont.getStringWidthFloat (upper);
            float used = 0;
            // A gap is counted after every waiting name, which includes the one in front of the
            // new name: 100 and 80 give 240, and a name of 60 brings the row to 300.
            for (const auto& n : row)
                used += n.width + gap;
            // An empty row takes its first name whatever its width.
            if (! row.empty() && used + width > cw)
                placeRow();
            row.push_back ({ upper, note, width });
            continue;
        }
        placeRow();
        if (e.kind == 0)
        {
            y += 18.0f * k;
            add (text, engraved (10.5f, 0.6f), 20, label, cw);
            y += 8.0f * k;
        }
        else if (e.kind == 4)
        {
            add (text.toUpperCase(), engraved (2.1f * S, 0.22f), 2.6f * S, heading, 0);
            // A long note gets height for wrapping: 102 characters get 38, 90 get 20.
            add (note, engraved (13, 0), note.length() >= 91 ? 38.0f : 20.0f, body, 600);
        }
        else
        {
            y += 34.0f * k;
            add (text.toUpperCase(), engraved (1.15f * S, 0.16f), 1.9f * S, heading, 0);
            add (note, engraved (13, 0), 20, body, 600);
        }
    }
    placeRow();
    contentHeight = y + 24.0f * k;
}

// An item starts to appear at 0.25 seconds plus 0.018 for each place in the order and takes 0.6 to
// finish. Item 0 is full at 0.85 seconds, item 100 at 2.65.
float Page::fadeOf (const Item& item) const
{
    return juce::jlimit (0.0f, 1.0f, (time - 0.25f - 0.018f * item.order) / 0.6f);
}

// Swings between 0.08 and 0.92 of the width, starting in the middle; one full swing takes about 90
// seconds.
float Page::lightX() const
{
    return (0.5f + 0.42f * std::sin (0.07f * time)) * (float) getWidth();
}

void Page::timerCallback()
{
    // Time is the sum of the nominal intervals, so late ticks slow the animation instead of making
    // it jump.
    time += (float) getTimerInterval() * 0.001f;
    // After the fades the light alone moves, which needs fewer frames. The interval test avoids
    // restarting a timer that already runs slower than 59 ms.
    if (time > 3.0f && getTimerInterval() <= 59)
        startTimer (kSlowMs);
    repaint();
}

// Draws the parts that depend on the page size alone into two images, so that a frame has only to
// place them.
void Page::renderGround()
{
    const int w = getWidth(), h = getHeight();
    ground = juce::Image (juce::Image::RGB, w, h, false);
    {
        juce::Graphics g (ground);
        g.setGradientFill (juce::ColourGradient (kTop, 0, 0, kBottom, 0, (float) h, false));
        g.fillAll();
        // Each groove is a dark column with a faint light one to its right: at width 1000 the
        // first pair is at x 250 and 251.
        for (float f : { 0.25f, 0.5f, 0.75f })
        {
            const int x = juce::roundToInt ((float) w * f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
            g.fillRect (x, 0, 1, h);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x06));
            g.fillRect (x + 1, 0, 1, h);
        }
    }
    // The light is a disc of radius 0.55 w that only moves sideways: drawn
    // once, then placed, clipped to what reaches the page.
    const int r = juce::jmax (1, juce::roundToInt (0.55f * (float) w));
    // The disc's centre lies at 0.35 of the height, and rows outside the page are cut off. For
    // 1000 by 600, r is 550 and the centre is at y 210: rows 340 to 940 are kept, exactly the 600
    // the page shows.
    const int top = juce::jmax (0, r - juce::roundToInt (0.35f * (float) h));
    const int bottom = juce::jmin (2 * r, r + h - juce::roundToInt (0.35f * (float) h));
    light = juce::Image (juce::Image::ARGB, 2 * r, juce::jmax (1, bottom - top), true);
    juce::Graphics g (light);
    // The centre is given in the cropped image, so top is subtracted from its y; the glow reaches
    // zero at distance r.
    g.setGradientFill (juce::ColourGradient (kLight.withAlpha ((juce::uint8) 0x12), (float) r, (float) (r - top),
                                             kLight.withAlpha ((juce::uint8) 0), (float) (2 * r), (float) (r - top), true));
    g.fillAll();
}

void Page::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (ground.getWidth() != w || ground.getHeight() != h)
        renderGround();
    g.drawImageAt (ground, 0, 0);
    const float lx = lightX();
    const int r = light.getWidth() / 2;
    // The y must agree with the crop in renderGround: a disc cut at the top is placed at 0, a
    // smaller one at its own upper edge.
    g.drawImageAt (light, juce::roundToInt (lx) - r, juce::jmax (0, juce::roundToInt (0.35f * (float) h) - r));

    for (const auto& item : items)
    {
        const auto area = item.area.translated (0, -scroll);
        // Items scrolled out of view or not yet fading in are skipped.
        if (area.getBottom() < 0 || area.getY() > (float) h || fadeOf (item) <= 0)
            continue;
        if (item.style == markStyle)
            paintMark (g, item);
        else
            paintItem (g, item, lx);
    }

    g.setFont (juce::Font (10.0f));
    // The hint appears from 1.5 seconds on and stops at 0.8 opacity at 2.3.
    g.setColour (kQuiet.withAlpha (juce::jlimit (0.0f, 0.8f, time - 1.5f)));
    g.drawText (contentHeight > (float) h - 30.0f ? "SCROLL = MOVE   CLICK OR ESC = CLOSE" : "CLICK OR ESC = CLOSE",
                juce::Rectangle<int> (0, h - 24, w, 16), juce::Justification::centred);

    // hovered is an index into items, which a resize rebuilds, so its range is tested before use.
    if (hovered >= 0 && hovered < (int) items.size() && items[(size_t) hovered].note.isNotEmpty())
    {
        g.setColour (juce::Colour (0xE0121110));
        g.fillRect (0, h - 62, w, 34);
        g.setColour (kBody);
        g.setFont (engraved (13, 0));
        g.drawFittedText (items[(size_t) hovered].note, juce::Rectangle<int> (24, h - 60, juce::jmax (w - 48, 0), 30),
                          juce::Justification::centred, 2, 0.9f);
    }
}

void Page::paintItem (juce::Graphics& g, const Item& item, float lx) const
{
    const float a = fadeOf (item);
    // Found by pointer distance, so item has to be the element inside items, not a copy.
    const int index = (int) (&item - items.data());
    const auto base = item.style == body ? kBody : item.style == label ? kQuiet : kBright;
    const float w = (float) getWidth();
    // Brightness follows the light: 1.06 directly under it, falling evenly to 0.86 at half a page
    // width away. A hovered name overrides this with 1.25.
    float f = 0.86f + 0.2f * (1.0f - juce::jlimit (0.0f, 1.0f, std::abs (item.area.getCentreX() - lx) / (0.5f * w)));
    if (item.style == nameStyle && index == hovered)
        f = 1.25f;
    const auto colour = base.withBrightness (juce::jmin (base.getBrightness() * f, 1.0f));
    const auto area = item.area.translated (0, -scroll).toNearestInt();

    g.setFont (item.font);
    // A dark copy one pixel above and a faint light one below make the letters look cut into the
    // page; the text itself must come last to cover them.
    g.setColour (juce::Colours::black.withAlpha (0.75f * a));
    g.drawFittedText (item.text, area.translated (0, -1), juce::Justification::centred, 3, 0.9f);
    g.setColour (juce::Colours::white.withAlpha (0.05f * a));
    g.drawFittedText (item.text, area.translated (0, 1), juce::Justification::centred, 3, 0.9f);
    g.setColour (colour.withAlpha (a));
    g.drawFittedText (item.text, area, juce::Justification::centred, 3, 0.9f);

    if (item.style == label)
    {
        const float tw = item.font.getStringWidthFloat (item.text);
        const float cx = item.area.getCentreX(), cy = item.area.translated (0, -scroll).getCentreY();
        g.setColour (kQuiet.withAlpha (0.6f * a));
        // The rules are 56 long and stand 18 off the text, hence 74 on the left. Text 100 wide
        // centred at 500 gets them from 376 to 432 and from 568 to 624.
        g.fillRect (juce::Rectangle<float> (cx - tw / 2.0f - 74.0f, cy, 56.0f, 1.0f));
        g.fillRect (juce::Rectangle<float> (cx + tw / 2.0f + 18.0f, cy, 56.0f, 1.0f));
    }
}

void Page::paintMark (juce::Graphics& g, const Item& item) const
{
    const auto area = item.area.translated (0, -scroll);
    const auto A = alphaByte (fadeOf (item));
    const auto c1 = kBright.withAlpha (A), c2 = kAccent.withAlpha (A), c3 = kBody.withAlpha (A);
    const tarn::mark::Colours colours { c1, c2, c3 };

    bool bare = false;
    const auto word = markWord (name, bare);
    const float U = tarn::mark::wordUnits (word);
    // The drawing is U + 144 units wide and 110 high; z is the largest scale at which both fit.
    // With U 156 in an area of 600 by 76 the height decides, at about 0.69.
    const float z = juce::jmin (area.getWidth() / (U + 144.0f), area.getHeight() / 110.0f);
    const float left = area.getCentreX() - (U + 144.0f) * z / 2.0f;
    const float top = area.getY() + area.getHeight() / 2.0f - 55.0f * z;
    // b is the height on which the horizontal lines are centred; symbol and words are placed
    // relative to it.
    const float b = top + 64.0f * z;
    const float u = 1.12f * z;

    tarn::mark::symbol (g, { left, b - 61.488f * z, 112.0f * z, 112.0f * z }, colours, {}, false);
    const float wx = left + 134.0f * z;
    if (bare)
        tarn::mark::word (g, word, wx, b - 5.0f * z, 48.0f * z, colours, {}, false, { 3 }, true);
    else
        tarn::mark::word (g, word, wx, b - 5.0f * z, 48.0f * z, colours, {}, true, {}, false);

    // the underlined letter: the fourth of the bare word, else the last
    const auto letters = tarn::mark::codePoints (word);
    const int underlined = bare ? 3 : (int) letters.size() - 1;
    float from = wx, to = wx;
    // Walks the letters as they are set: advances add up to the underlined letter's start, and its
    // own width, without the spacing after it, gives the end.
    for (int i = 0; i <= underlined && i < (int) letters.size(); ++i)
    {
        const auto glyph = tarn::mark::glyph ((wchar_t) tarn::mark::letterOf (letters[(size_t) i]));
        if (i == underlined)
            to = from + z * glyph.width;
        else
            from += z * glyph.advance;
    }

    auto line = [&] (float x0, float x1, float width, juce::Colour c) {
        g.setColour (c);
        g.fillRect (juce::Rectangle<float> (x0, b - width / 2.0f, x1 - x0, width));
    };
    // Lines stay at least one pixel thick when the mark is drawn small.
    const float thin = juce::jmax (1.792f * z, 1.0f), thick = juce::jmax (2.2f * z, 1.0f);
    // Start and end in units of u, then opacity. The dashes grow longer and stronger to the right
    // until the solid line takes over at 15; their opacity is multiplied by the item's fade.
    const float dashes[][3] { { 0, 1, 0.3f }, { 3, 4.5f, 0.5f }, { 6.5f, 9, 0.75f }, { 11, 15, 1.0f } };
    for (const auto& d : dashes)
        line (left + d[0] * u, left + d[1] * u, thin, kBright.withAlpha (alphaByte (d[2] * (float) A / 255.0f)));
    line (left + 15.0f * u, wx - 4.0f * z, thin, c1);
    line (wx, left + (U + 141.0f) * z, thick, c1);
    // Drawn over the thick line, so it has to follow it.
    if (to > from)
        line (from, to, thick, c2);

    const float m = 80.0f / 11.0f * z;
    // Word widths are measured at size 48, so dividing by 48 converts them to size m. Subtracting
    // the result from the large word's right end aligns both words on the right.
    const float makerX = wx + U * z - tarn::mark::wordUnits ("HALVORN") * m / 48.0f;
    tarn::mark::word (g, "HALVORN", makerX, b + 16.0f * z + m * (1.0f + 4.0f / 48.0f), m, { c3, c3, c3 }, {}, false, {}, false);
}

void Page::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    // Areas are shifted by scroll just as in paint, so the hit test matches what is on screen.
    // Items other than names never become hovered.
    for (int i = 0; i < (int) items.size(); ++i)
        if (items[(size_t) i].style == nameStyle && items[(size_t) i].area.translated (0, -scroll).contains (e.position))
            found = i;
    if (found != hovered)
    {
        hovered = found;
        repaint();
    }
}

void Page::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void Page::mouseUp (const juce::MouseEvent&)
{
    close();
}

void Page::close()
{
    stopTimer();
    if (onClose)
        onClose();
}

void Page::scrollBy (float delta)
{
    // The range uses the same 30-pixel strip as build: content of 1000 on a page 630 high scrolls
    // from 0 to 400.
    scroll = juce::jlimit (0.0f, juce::jmax (0.0f, contentHeight - ((float) getHeight() - 30.0f)), scroll + delta);
    repaint();
}

void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Turning the wheel up gives a positive delta and moves towards the top; 0.25 scrolls by 40
    // pixels.
    scrollBy (-160.0f * wheel.deltaY);
}

bool Page::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves key combinations, like the unused keys below, to other handlers.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::spaceKey)
        close();
    else if (code == juce::KeyPress::upKey)
        scrollBy (-120);
    else if (code == juce::KeyPress::downKey)
        scrollBy (120);
    else if (code == juce::KeyPress::pageUpKey)
        scrollBy (-500);
    else if (code == juce::KeyPress::pageDownKey)
        scrollBy (500);
    else
        return false;
    return true;
}

} // namespace tarn::thanks
