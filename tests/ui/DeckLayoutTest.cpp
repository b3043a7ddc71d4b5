/*
 * Checks the rectangles that layoutDeck and layoutHeaderTexts compute, without building a view or
 * drawing a pixel. The first test compares chosen rectangles, layout kinds and short-label flags
 * with fixed numbers. The next two flatten a layout into named rectangles and test rules that hold
 * whatever the numbers are: controls lie inside the panel and apart, and no size goes negative.
 * The last one measures real fonts, so it alone starts JUCE's GUI. A deliberate change of geometry
 * has to be matched in the number tables, while the rule tests should go on passing as they are.
 */
#include "ui/DeckViewLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
using namespace corandel::ui;
using R = juce::Rectangle<int>;
using K = DeckLayoutKind;

// Flattens a layout into one list so that the rule tests can loop over it. A rectangle left out
// here escapes those tests. The names go into failure messages, and "header" is also compared as a
// string further down, so renaming it would switch off the overlap exemption.
std::vector<std::pair<const char*, R>> children (const DeckLayout& l)
{
    std::vector<std::pair<const char*, R>> out {
        { "gain", l.gain }, { "on", l.on }, { "wave", l.wave }, { "overview", l.overview },
        { "range", l.range }, { "tempo", l.tempo }, { "nudge-", l.nudgeDown }, { "nudge+", l.nudgeUp },
        { "platter", l.platter }, { "Q", l.quantize }, { "VINYL", l.vinyl }, { "KEY", l.keyLock },
        { "TAP", l.tap }, { "MASTER", l.master }, { "SYNC", l.sync }, { "CUE", l.cue }, { "PLAY", l.play },
        { "SNAP", l.snap }, { "header", l.header }, { "tempoText", l.tempoText }, { "gridLabel", l.gridLabel },
    };
    // The repeated controls share one name per group, so a failure tells the group but not the
    // index.
    for (auto& r : l.modes) out.push_back ({ "mode", r });
    for (auto& r : l.pads) out.push_back ({ "pad", r });
    for (auto& r : l.loops) out.push_back ({ "loop", r });
    for (auto& r : l.grid) out.push_back ({ "grid", r });
    return out;
}

// The worked examples, the layout picked at the compact boundaries and the
// short labels, in one table: each row names a rectangle of one layout.
TEST (DeckLayout, GeometryTable)
{
    const auto full1 = layoutDeck (0, false, 720, 560);
    // Deck numbers count from 0, so index 1 is deck 2. The size is the same as for full1, which
    // leaves the side of the tempo column as the only difference.
    const auto full2 = layoutDeck (1, false, 720, 560);
    struct Row { const char* what; R got, want; };
    // The rows can be checked by hand. Mode buttons and pads are 172 wide with gaps of 4, so the
    // fourth starts at 10 + 3 * 176 = 538; the sixth loop button starts at 10 + 5 * 85 = 435. For
    // deck 2 the tempo column is moved by 652 and not mirrored: range goes from 11 to 663 and
    // nudge - from 11 to 663 as well, so minus stays left of plus. The switches move the other
    // way, from 664 to 12.
    const Row rows[] = {
        { "header", full1.header, { 8, 8, 704, 40 } },
        { "gain", full1.gain, { 38, 6, 40, 44 } },
        { "on", full1.on, { 81, 17, 31, 22 } },
        { "wave", full1.wave, { 8, 52, 704, 30 } },
        { "overview", full1.overview, { 8, 84, 704, 16 } },
        { "range", full1.range, { 11, 108, 46, 20 } },
        { "tempo", full1.tempo, { 12, 130, 44, 208 } },
        { "nudge -", full1.nudgeDown, { 11, 343, 22, 20 } },
        { "nudge +", full1.nudgeUp, { 35, 343, 22, 20 } },
        { "tempo text", full1.tempoText, { 8, 364, 52, 14 } },
        { "Q", full1.quantize, { 664, 108, 44, 24 } },
        { "VINYL", full1.vinyl, { 664, 138, 44, 24 } },
        { "KEY", full1.keyLock, { 664, 168, 44, 24 } },
        { "TAP", full1.tap, { 664, 198, 44, 24 } },
        { "platter", full1.platter, { 64, 112, 592, 262 } },
        { "MASTER", full1.master, { 11, 384, 95, 36 } },
        { "SYNC", full1.sync, { 109, 384, 130, 36 } },
        { "CUE", full1.cue, { 245, 384, 228, 36 } },
        { "PLAY", full1.play, { 479, 384, 230, 36 } },
        { "HOT CUE", full1.modes[0], { 10, 428, 172, 22 } },
        { "JUMP", full1.modes[3], { 538, 428, 172, 22 } },
        { "pad 1", full1.pads[0], { 10, 456, 172, 30 } },
        { "pad 8", full1.pads[7], { 538, 490, 172, 30 } },
        { "IN", full1.loops[0], { 10, 528, 81, 24 } },
        { "RELOOP", full1.loops[5], { 435, 528, 81, 24 } },
        { "GRID label", full1.gridLabel, { 518, 528, 34, 24 } },
        { "<", full1.grid[0], { 554, 528, 25, 24 } },
        { ">", full1.grid[1], { 583, 528, 25, 24 } },
        { "/2", full1.grid[2], { 612, 528, 25, 24 } },
        { "x2", full1.grid[3], { 641, 528, 25, 24 } },
        { "SNAP", full1.snap, { 670, 528, 40, 24 } },
        // deck 2: the tempo column on the right, the switches on the left
        { "deck 2 range", full2.range, { 663, 108, 46, 20 } },
        { "deck 2 tempo", full2.tempo, { 664, 130, 44, 208 } },
        { "deck 2 nudge -", full2.nudgeDown, { 663, 343, 22, 20 } },
        { "deck 2 tempo text", full2.tempoText, { 660, 364, 52, 14 } },
        { "deck 2 Q", full2.quantize, { 12, 108, 44, 24 } },
        { "deck 2 TAP", full2.tap, { 12, 198, 44, 24 } },
        { "deck 2 platter", full2.platter, { 64, 112, 592, 262 } },
        { "deck 2 PLAY", full2.play, full1.play },
        { "deck 2 pad 8", full2.pads[7], full1.pads[7] },
        { "deck 2 SNAP", full2.snap, full1.snap },
        // the main window's 4-deck panel, compact wide: the tempo column outside
        { "wide deck 1 range", layoutDeck (0, true, 464, 226).range, { 8, 82, 40, 18 } },
        { "wide deck 2 range", layoutDeck (1, true, 464, 226).range, { 416, 82, 40, 18 } },
        { "wide tap", layoutDeck (0, true, 464, 226).tap, { 412, 198, 44, 22 } },
        { "narrow deck 1 range", layoutDeck (0, true, 330, 300).range, { 8, 82, 36, 18 } },
        { "tall deck 2 range", layoutDeck (1, true, 330, 520).range, { 280, 100, 42, 20 } },
    };
    // EXPECT and not ASSERT, so one run lists all the rows that moved, by name.
    for (const auto& r : rows)
        EXPECT_EQ (r.got, r.want) << r.what;

    EXPECT_FALSE (full1.shortMaster);
    EXPECT_FALSE (full1.shortSync);

    struct Kind { bool compact; int w, h; K kind; };
    // Without compact the size plays no part. With it, a width of 380 or more is wide at either
    // height tried; below that, the height decides, with 430 still narrow and 431 tall. A panel of
    // 0 x 0 falls into the narrow case.
    const Kind kinds[] = {
        { false, 200, 200, K::full }, { false, 720, 560, K::full },
        { true, 380, 100, K::compactWide }, { true, 380, 900, K::compactWide },
        { true, 379, 430, K::compactNarrow }, { true, 379, 431, K::compactNarrowTall },
        { true, 0, 0, K::compactNarrow },
    };
    for (const auto& k : kinds)
        EXPECT_EQ (layoutDeck (0, k.compact, k.w, k.h).kind, k.kind) << k.w << " x " << k.h;

    // MASTER narrower than 64 reads MST; SYNC narrower than 70 is short
    struct Label { bool compact; int w, h; bool shortMaster, shortSync; };
    // The pairs of widths lie one pixel apart on both sides of a limit: 493 gives MASTER exactly
    // 64 and the long label, 492 gives 63 and the short one; 409 and 408 do the same for SYNC at
    // 70 and 69.
    const Label labels[] = {
        { false, 720, 560, false, false },   // MASTER 95, SYNC 130
        { false, 493, 560, false, false },   // MASTER 64, SYNC 86
        { false, 492, 560, true, false },    // MASTER 63
        { false, 409, 560, true, false },    // SYNC 70
        { false, 408, 560, true, true },     // SYNC 69
        { true, 464, 226, true, true },
        { true, 330, 520, true, true },
    };
    for (const auto& l : labels)
    {
        const auto got = layoutDeck (0, l.compact, l.w, l.h);
        EXPECT_EQ (got.shortMaster, l.shortMaster) << l.w << " master " << got.master.getWidth();
        // Ties the flag to the width actually laid out. If the column shares change, the table row
        // fails and this still holds; if the limit changes, this fails too.
        EXPECT_EQ (got.shortMaster, got.master.getWidth() < 64) << l.w;
        EXPECT_EQ (got.shortSync, l.shortSync) << l.w << " sync " << got.sync.getWidth();
        EXPECT_EQ (got.shortSync, got.sync.getWidth() < 70) << l.w;
    }
}

// Every control of the four layouts at the window's sizes stays inside the
// panel and off its neighbours.
TEST (DeckLayout, ControlsInsideThePanelAndApart)
{
    struct Size { bool compact; int w, h; };
    // One size per layout kind. The deck loop runs over four indices because the side of the tempo
    // column depends on the deck.
    for (const Size s : { Size { false, 523, 520 }, Size { true, 464, 226 }, Size { true, 330, 300 },
                          Size { true, 330, 520 } })
        for (int deck = 0; deck < 4; ++deck)
        {
            const auto l = layoutDeck (deck, s.compact, s.w, s.h);
            const auto all = children (l);
            for (size_t i = 0; i < all.size(); ++i)
            {
                EXPECT_TRUE (R (0, 0, s.w, s.h).contains (all[i].second)) << all[i].first << " at " << s.w;
                // An empty rectangle within the panel would pass the containment check above, so a
                // control that had shrunk away needs a check of its own.
                EXPECT_FALSE (all[i].second.isEmpty()) << all[i].first << " at " << s.w << " x " << s.h;
                // Starting at i + 1 compares a pair once and never a rectangle with itself.
                for (size_t j = i + 1; j < all.size(); ++j)
                {
                    // The header is the strip behind other controls: at 720 x 560 it covers y 8 to
                    // 48, and GAIN (y 6 to 50) and ON lie across it. Overlaps with it are
                    // therefore allowed, on whichever side of the pair it stands.
                    const bool drawnArea = juce::String (all[i].first) == "header";
                    const bool overlapsOnPurpose = drawnArea || juce::String (all[j].first) == "header";
                    if (! overlapsOnPurpose)
                        EXPECT_FALSE (all[i].second.intersects (all[j].second))
                            << all[i].first << " / " << all[j].first << " at " << s.w << " x " << s.h << " deck " << deck;
                }
            }
        }
}

// Too small for its strips, a panel's rectangles shrink to nothing, never
// below it.
TEST (DeckLayout, TinyPanelsClampToZero)
{
    // The sizes take in a negative one, zero, and both sides of the limits where the compact
    // layout changes kind (379/380 wide, 430/431 high). Only the sign is tested, since overlapping
    // or leaving the panel is accepted at these sizes.
    for (bool compact : { false, true })
        for (int w : { -5, 0, 1, 10, 40, 100, 200, 379, 380 })
            for (int h : { -5, 0, 1, 10, 40, 100, 200, 430, 431 })
                for (int deck : { 0, 1 })
                    for (const auto& [name, r] : children (layoutDeck (deck, compact, w, h)))
                        EXPECT_TRUE (r.getWidth() >= 0 && r.getHeight() >= 0) << name << " " << w << " x " << h;

    // isEmpty() is true as soon as one side is zero, so a strip may keep a width here as long as
    // it has no height.
    const auto none = layoutDeck (0, false, 0, 0);
    for (const auto& [name, r] : children (none))
        EXPECT_TRUE (r.isEmpty()) << name;
}
} // namespace

// The header's right column as it narrows: the energy dots give way first,
// then the elapsed time; the tempo and the remaining time stay whole (the
// title gives them room) until not even they fit, then they go whole too.
TEST (DeckLayout, HeaderTextsGiveWayInTurn)
{
    // Has to come before the layout call, because measuring text needs JUCE's GUI and fonts set
    // up.
    juce::ScopedJuceInitialiser_GUI gui;
    HeaderFacts facts;
    facts.title = "Spiral Staircase (Extended Mix)";
    facts.second = "Ostra     A minor  8A";
    facts.bpm = "127.9";
    facts.remaining = "-5:46.2";
    facts.elapsed = "0:10  ";
    facts.energy = true;
    facts.colour = true;

    struct Case
    {
        int width;
        bool dots, elapsed, remaining;
    };
    // Each narrower case loses more: 270 drops the dots, 220 the elapsed time as well, and 40 even
    // the remaining time.
    for (const auto& c : { Case { 600, true, true, true }, Case { 270, false, true, true }, Case { 220, false, false, true },
                           Case { 40, false, false, false } })
    {
        // The room starts at (100, 6) and not at the origin, so a box placed without the room's
        // offset would fail the containment check.
        const R room (100, 6, c.width, 40);
        const auto parts = layoutHeaderTexts (room, facts);
        EXPECT_EQ (! parts.dots.isEmpty(), c.dots) << c.width;
        EXPECT_EQ (! parts.elapsed.box.isEmpty(), c.elapsed) << c.width;
        EXPECT_EQ (! parts.remaining.box.isEmpty(), c.remaining) << c.width;
        for (const auto* t : { &parts.title, &parts.second, &parts.bpm, &parts.remaining, &parts.elapsed })
            if (! t->box.isEmpty())
            {
                // Measured with the font the layout chose for that text, so a text that was
                // shortened or set smaller is judged as it will be drawn.
                EXPECT_LE (t->font.getStringWidthFloat (t->text), (float) t->box.getWidth()) << c.width << " " << t->text;
                EXPECT_TRUE (room.contains (t->box)) << c.width;
            }
        if (c.remaining)
        {
            // Equal strings show that neither number was cut short to make it fit; the title has
            // to stay clear of the tempo instead.
            EXPECT_EQ (parts.remaining.text, facts.remaining);
            EXPECT_EQ (parts.bpm.text, facts.bpm);
            EXPECT_FALSE (parts.title.box.intersects (parts.bpm.box)) << c.width;
        }
    }
}
