/*
 * Computes where everything on a deck panel goes, as plain rectangles, without touching a
 * component. layoutDeck picks one of four arrangements from the compact flag and the size. Each
 * arrangement slices strips off a shrinking rectangle, fixed rows first, so the platter and tempo
 * slider, and in two compact forms the pads, absorb the height that is left. Because slicing
 * changes what remains, the order of the cuts is the layout. layoutHeaderTexts is a separate step
 * that shares the header's room among title, times and BPM by measuring the texts.
 */
#include "ui/DeckViewLayout.h"

#include "look/Fonts.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace corandel::ui
{
namespace
{
using R = DeckLayout::R;

// Sizes that come out negative on a small panel become 0 here, so the callers can subtract margins
// without checking first.
R rect (int x, int y, int w, int h) { return { x, y, std::max (0, w), std::max (0, h) }; }

// Takes d off both sides. A width of 3 with d = 2 gives an empty rectangle, not a negative one.
R insetX (R r, int d) { return rect (r.getX() + d, r.getY(), r.getWidth() - 2 * d, r.getHeight()); }

// Buttons side by side in cells c wide, the last one taking what is left.
void cells (R row, int c, std::initializer_list<R*> out, int inset)
{
    // row is a copy, so the caller's rectangle stays whole. The last cell absorbs the rounding: a
    // row of 350 in cells of 87 gives three of 87 and a last one of 89, before the inset.
    size_t i = 0;
    for (auto* r : out)
    {
        const bool last = ++i == out.size();
        *r = insetX (last ? row : row.removeFromLeft (std::max (0, c)), inset);
    }
}

// MASTER takes 42 % on the left and SYNC the rest after a gap of up to 3. With r 118 wide and pad
// 3, d is 112, MASTER 47 and SYNC 62, so both short flags are set.
void placeSync (DeckLayout& l, R r, int pad)
{
    const int d = std::max (0, r.getWidth() - 2 * pad);
    const int mw = std::min (d, (int) (d * 0.42));
    const int gap = std::min (3, d - mw);
    l.master = rect (r.getX() + pad, r.getY(), mw, r.getHeight());
    l.sync = rect (r.getX() + pad + mw + gap, r.getY(), d - mw - gap, r.getHeight());
    l.shortMaster = l.master.getWidth() < 64;
    l.shortSync = l.sync.getWidth() < 70;
}

// Two rows of four, pads 0 to 3 on top, each with 2 pixels of space around it. A side that would
// be under 5 pixels becomes 0, so a cell 8 wide yields an empty pad rather than a sliver.
void layoutPads (DeckLayout& l, R r)
{
    const int cw = r.getWidth() / 4, ch = r.getHeight() / 2;
    const int w = cw - 4 < 5 ? 0 : cw - 4, h = ch - 4 < 5 ? 0 : ch - 4;
    for (int i = 0; i < 8; ++i)
        l.pads[(size_t) i] = rect (r.getX() + (i % 4) * cw + 2, r.getY() + (i / 4) * ch + 2, w, h);
}

// width is the whole column; range, nudge and text are the heights of its fixed rows, and inset is
// the space on both sides of the range button.
struct TempoSizes { int width, range, nudge, text, inset; };

constexpr TempoSizes kFullTempo { 52, 20, 22, 14, 3 };
constexpr TempoSizes kWideTempo { 44, 18, 22, 12, 2 };
constexpr TempoSizes kNarrowTempo { 40, 18, 22, 12, 2 };
constexpr TempoSizes kTallTempo { 46, 20, 22, 14, 2 };

// Cuts the tempo column off the outer side of area and lays it out.
void tempoColumn (DeckLayout& l, R& area, bool outerLeft, const TempoSizes& s)
{
    // area is a reference: the caller goes on with what is left beside the column. Range comes off
    // the top, then the text and the nudge row off the bottom, and the slider gets the remaining
    // height.
    R col = outerLeft ? area.removeFromLeft (s.width) : area.removeFromRight (s.width);
    const int cx = col.getX(), tw = col.getWidth();
    const R top = col.removeFromTop (s.range);
    l.range = rect (cx + s.inset, top.getY(), tw - 2 * s.inset, top.getHeight());
    l.tempoText = col.removeFromBottom (s.text);
    const R row = col.removeFromBottom (s.nudge);
    // For a column of 52, half is 24: both nudge buttons come out 22 wide, with 2 between them and
    // 3 at the outer edges.
    const int half = (tw - 4) / 2;
    l.nudgeDown = rect (cx + 3, row.getY() + 1, half - 2, row.getHeight() - 2);
    l.nudgeUp = rect (cx + half + 3, row.getY() + 1, tw - half - 6, row.getHeight() - 2);
    l.tempo = rect (cx + 4, col.getY() + 2, tw - 8, col.getHeight() - 6);
}

// The header with GAIN and ON, then the waveform over the overview.
R headerAndBand (DeckLayout& l, int margin, int W, int H, int headerHeight, int gainSize, int gap, int bandHeight)
{
    R inner = rect (margin, margin, W - 2 * margin, H - 2 * margin);
    const int ih = inner.getHeight();
    l.header = inner.removeFromTop (headerHeight);
    // Heights are read back from the slices, not taken from the arguments, because removeFromTop
    // gives less when the panel is too short.
    const int hh = l.header.getHeight(), oh = std::min (ih, 22);
    // A negative gainSize makes GAIN as large as the header is high.
    const int k = gainSize < 0 ? hh : std::min (ih, gainSize);
    const int gx = margin + 30;
    if (hh > 0)   // GAIN reaches past the header only around a header that is there
        l.gain = rect (gx, margin - 2, k + 2, hh + 4);
    // The width shrinks as GAIN grows, so the right end stays at gx + 74 for either size: k = 38
    // gives 31 wide, k = 32 gives 37.
    l.on = rect (k + gx + 5, margin + (hh - oh) / 2, 69 - k, oh);
    inner.removeFromTop (gap);
    R band = inner.removeFromTop (bandHeight);
    const int b = band.getHeight();
    // The overview gets a third of a band over 35 high, else up to 12, and 2 pixels part it from
    // the wave. A band of 48 splits into 16 for the overview and 30 for the wave.
    l.overview = band.removeFromBottom (std::min (b, b > 35 ? b / 3 : 12));
    l.wave = band.removeFromTop (std::max (0, b - l.overview.getHeight() - 2));
    return inner;
}

// PLAY takes the rounding of the thirds. With iw = 350 the first two parts are 116 each and PLAY's
// is 118, or 112 after its margins.
void syncCueAndPlay (DeckLayout& l, R row, int iw, int pad)
{
    const int t = iw / 3, t2 = std::min (iw - t, iw / 3);
    const int x = row.getX(), y = row.getY(), h = row.getHeight();
    placeSync (l, rect (x, y, t, h), pad);
    l.cue = rect (x + t + 3, y, t2 - 6, h);
    l.play = rect (x + t + t2 + 3, y, iw - t - t2 - 6, h);
}

// One row of the six loop buttons (sharing loopWidth), the GRID label and
// the four grid buttons; returns what is left of it.
R loopAndGridRow (DeckLayout& l, R row, int loopWidth, int labelWidth, int gridCell)
{
    // Rounding down to six equal cells leaves up to 5 pixels, which end up in the returned rest.
    const int c = std::max (0, loopWidth / 6);
    for (auto& b : l.loops)
        b = insetX (row.removeFromLeft (c), 2);
    l.gridLabel = row.removeFromLeft (labelWidth);
    for (auto& b : l.grid)
        b = insetX (row.removeFromLeft (gridCell), 2);
    return row;
}

// The margins and fixed rows use 290 pixels of height, and the platter's row gets the rest. The
// four switches need 114 of it, so they are all at full height from H = 404 on.
void fullLayout (DeckLayout& l, bool outerLeft, int W, int H)
{
    R inner = headerAndBand (l, 8, W, H, 40, 38, 4, 48);
    inner.removeFromTop (8);
    const int iw = inner.getWidth();
    const R loopRow = inner.removeFromBottom (24);
    inner.removeFromBottom (6);
    const R padArea = inner.removeFromBottom (68);
    inner.removeFromBottom (4);
    const R modeRow = inner.removeFromBottom (22);
    inner.removeFromBottom (8);
    const R syncRow = inner.removeFromBottom (36);
    inner.removeFromBottom (6);

    R area = inner;
    const int y0 = area.getY(), L = area.getHeight();
    tempoColumn (l, area, outerLeft, kFullTempo);
    // 52 is also the width of kFullTempo, already cut from the other side; on a narrow panel the
    // switches shrink before they could overlap it.
    const int sw = std::max (0, std::min (iw - 52, 52));
    R switches = outerLeft ? area.removeFromRight (sw) : area.removeFromLeft (sw);
    for (R* r : { &l.quantize, &l.vinyl, &l.keyLock, &l.tap })
    {
        const R s = switches.removeFromTop (24);
        *r = rect (s.getX() + 4, s.getY(), sw - 8, s.getHeight());
        switches.removeFromTop (6);
    }
    l.platter = rect (area.getX() + 4, y0 + 4, area.getWidth() - 8, L - 8);

    syncCueAndPlay (l, syncRow, iw, 3);
    cells (modeRow, iw / 4, { &l.modes[0], &l.modes[1], &l.modes[2], &l.modes[3] }, 2);
    layoutPads (l, padArea);

    // 194 is the label's 34, four grid cells of 29 and 44 kept for SNAP. Changing one of these
    // widths means changing the sum.
    l.snap = insetX (loopAndGridRow (l, loopRow, iw - 194, 34, 29), 2);
}

// From the outer edge inwards: tempo column, platter, then a block of controls. The loop row is
// cut off first and runs below all three.
void compactWideLayout (DeckLayout& l, bool outerLeft, int W, int H)
{
    R inner = headerAndBand (l, 6, W, H, 32, -1, 2, 36);
    inner.removeFromTop (6);
    const int iw = inner.getWidth();
    const R loopRow = inner.removeFromBottom (22);
    inner.removeFromBottom (5);

    R body = inner;
    const int y0 = body.getY(), f = body.getHeight();
    tempoColumn (l, body, outerLeft, kWideTempo);
    // A square cell, limited by a third of the width or by the height, and centred vertically
    // below.
    const int o = std::min (body.getWidth() / 3, f);
    const R cell = outerLeft ? body.removeFromLeft (o) : body.removeFromRight (o);
    l.platter = rect (cell.getX() + 3, y0 + (f - o) / 2 + 3, o - 6, o - 6);
    outerLeft ? body.removeFromLeft (4) : body.removeFromRight (4);

    R controls = body;
    const int hw = controls.getWidth();
    R top = controls.removeFromTop (30);
    // 126 keeps 30 for Q, 36 for KEY and 60 for VINYL. With hw = 300, SYNC with MASTER, CUE and
    // PLAY get 58 each, and VINYL has exactly its 60 left.
    const int u = std::max (0, (hw - 126) / 3);
    placeSync (l, top.removeFromLeft (u), 2);
    const R cueCell = top.removeFromLeft (u), playCell = top.removeFromLeft (u);
    l.cue = rect (cueCell.getX() + 2, cueCell.getY(), u - 4, cueCell.getHeight());
    l.play = rect (playCell.getX() + 2, playCell.getY(), u - 4, playCell.getHeight());
    const int sh = std::min (24, top.getHeight() - 3);
    const R q = top.removeFromLeft (30), key = top.removeFromLeft (36);
    l.quantize = rect (q.getX() + 2, q.getY() + 3, q.getWidth() - 4, sh);
    l.keyLock = rect (key.getX() + 2, key.getY() + 3, key.getWidth() - 4, sh);
    l.vinyl = rect (top.getX() + 2, top.getY() + 3, top.getWidth() - 4, sh);
    controls.removeFromTop (4);
    cells (controls.removeFromTop (20), hw / 4, { &l.modes[0], &l.modes[1], &l.modes[2], &l.modes[3] }, 2);
    controls.removeFromTop (3);
    // The pads take whatever height the rows above have left, so they are the first controls here
    // to shrink.
    layoutPads (l, controls);

    R row = loopAndGridRow (l, loopRow, iw - 226, 30, 28);
    // 84 of the 226 held back above is for these two: 40 for SNAP, and 44 plus the rounding of the
    // loop cells for TAP.
    l.snap = insetX (row.removeFromLeft (40), 2);
    l.tap = insetX (row, 2);
}

// Too narrow for one bottom row, so the loop buttons and the grid tools get a row each, and SYNC,
// CUE and PLAY span the full width above them.
void compactNarrowLayout (DeckLayout& l, bool outerLeft, int W, int H)
{
    R inner = headerAndBand (l, 6, W, H, 32, -1, 2, 36);
    inner.removeFromTop (6);
    const int iw = inner.getWidth();
    R gridRow = inner.removeFromBottom (22);
    inner.removeFromBottom (4);
    const R loopRow = inner.removeFromBottom (22);
    inner.removeFromBottom (5);
    const R syncRow = inner.removeFromBottom (30);
    inner.removeFromBottom (5);

    l.gridLabel = gridRow.removeFromLeft (30);
    cells (gridRow, std::max (0, (iw - 30) / 6), { &l.grid[0], &l.grid[1], &l.grid[2], &l.grid[3], &l.snap, &l.tap }, 1);
    cells (loopRow, iw / 6, { &l.loops[0], &l.loops[1], &l.loops[2], &l.loops[3], &l.loops[4], &l.loops[5] }, 1);
    R sync = syncRow;
    placeSync (l, sync.removeFromLeft (iw / 3), 2);
    l.cue = insetX (sync.removeFromLeft (iw / 3), 2);
    l.play = insetX (sync, 2);

    R area = inner;
    const int y0 = area.getY(), L = area.getHeight();
    tempoColumn (l, area, outerLeft, kNarrowTempo);
    // The platter's cell takes at most 40 % of the width beside the tempo column; the switches,
    // modes and pads share the rest.
    const int D = std::min ((int) (area.getWidth() * 0.4), L);
    const R cell = outerLeft ? area.removeFromLeft (D) : area.removeFromRight (D);
    l.platter = rect (cell.getX() + 3, y0 + (L - D) / 2 + 3, D - 6, D - 6);
    outerLeft ? area.removeFromLeft (4) : area.removeFromRight (4);
    const int rw = area.getWidth();
    cells (area.removeFromTop (22), rw / 3, { &l.quantize, &l.keyLock, &l.vinyl }, 2);
    area.removeFromTop (3);
    cells (area.removeFromTop (20), rw / 4, { &l.modes[0], &l.modes[1], &l.modes[2], &l.modes[3] }, 1);
    area.removeFromTop (3);
    layoutPads (l, area);
}

// With height to spare, the pads get a full-width row of their own and TAP moves from the grid row
// to the switches.
void compactNarrowTallLayout (DeckLayout& l, bool outerLeft, int W, int H)
{
    R inner = headerAndBand (l, 6, W, H, 40, 38, 4, 42);
    inner.removeFromTop (8);
    const int iw = inner.getWidth();
    R gridRow = inner.removeFromBottom (22);
    inner.removeFromBottom (4);
    const R loopRow = inner.removeFromBottom (22);
    inner.removeFromBottom (6);
    // A quarter of the height still free, up to 120. At H = 431 there are 271 free and the pads
    // get 67; the limit is reached at H = 640.
    const R padArea = inner.removeFromBottom (std::min (inner.getHeight() / 4, 120));
    inner.removeFromBottom (4);
    const R modeRow = inner.removeFromBottom (22);
    inner.removeFromBottom (8);
    const R syncRow = inner.removeFromBottom (36);
    inner.removeFromBottom (6);
    const R switchRow = inner.removeFromBottom (24);
    inner.removeFromBottom (6);

    l.gridLabel = gridRow.removeFromLeft (34);
    cells (gridRow, std::max (0, (iw - 34) / 5), { &l.grid[0], &l.grid[1], &l.grid[2], &l.grid[3], &l.snap }, 2);
    cells (loopRow, iw / 6, { &l.loops[0], &l.loops[1], &l.loops[2], &l.loops[3], &l.loops[4], &l.loops[5] }, 2);
    layoutPads (l, padArea);
    cells (modeRow, iw / 4, { &l.modes[0], &l.modes[1], &l.modes[2], &l.modes[3] }, 2);
    syncCueAndPlay (l, syncRow, iw, 3);
    cells (switchRow, iw / 4, { &l.quantize, &l.keyLock, &l.vinyl, &l.tap }, 2);

    R area = inner;
    tempoColumn (l, area, outerLeft, kTallTempo);
    // 46 is the width of kTallTempo. The platter is the largest square beside the column less 8,
    // centred in its area.
    const int s = std::max (0, std::min (area.getHeight(), iw - 46) - 8);
    l.platter = rect (area.getX() + (area.getWidth() - s) / 2, area.getY() + (area.getHeight() - s) / 2, s, s);
}
} // namespace

// Height matters only below a width of 380: 379 by 430 is compactNarrow, 379 by 431 is
// compactNarrowTall, and 380 is compactWide at any height.
DeckLayoutKind deckLayoutKind (bool compact, int width, int height)
{
    if (! compact)
        return DeckLayoutKind::full;
    if (width >= 380)
        return DeckLayoutKind::compactWide;
    return height < 431 ? DeckLayoutKind::compactNarrow : DeckLayoutKind::compactNarrowTall;
}

DeckLayout layoutDeck (int deck, bool compact, int width, int height)
{
    DeckLayout l;
    l.kind = deckLayoutKind (compact, width, height);
    // Even deck indexes have the tempo column on the left and odd ones on the right, which mirrors
    // neighbouring decks.
    const bool outerLeft = (deck % 2) == 0;
    const int W = std::max (0, width), H = std::max (0, height);
    switch (l.kind)
    {
        case DeckLayoutKind::full:              fullLayout (l, outerLeft, W, H); break;
        case DeckLayoutKind::compactWide:       compactWideLayout (l, outerLeft, W, H); break;
        case DeckLayoutKind::compactNarrow:     compactNarrowLayout (l, outerLeft, W, H); break;
        case DeckLayoutKind::compactNarrowTall: compactNarrowTallLayout (l, outerLeft, W, H); break;
    }
    return l;
}
namespace
{
int widthOf (const juce::Font& font, const juce::String& text)
{
    // Rounded up, so a text judged to fit is not a fraction of a pixel too wide.
    return (int) std::ceil (font.getStringWidthFloat (text));
}

// The text whole where it fits, else squeezed to 80 %, else cut at the end
// with "..." (the longest such start that fits); nothing when not even
// "..." fits.
HeaderText fittedLine (const juce::String& text, juce::Font font, R box)
{
    const int room = box.getWidth();
    const int whole = widthOf (font, text);
    if (whole <= room)
        return { text, font, box };
    // A text 100 wide in a room of 90 is scaled to 0.9. In a room of 60 it stops at 0.8, is still
    // about 80 wide, and goes on to be cut in the squeezed font.
    font.setHorizontalScale (std::max (0.8f, (float) room / (float) whole));
    if (widthOf (font, text) <= room)
        return { text, font, box };
    int lo = 0, hi = text.length();
    while (lo < hi)
    {
        // Rounding up matters: with lo = 3 and hi = 4, rounding down would give mid = 3 and the
        // loop would never end.
        const int mid = (lo + hi + 1) / 2;
        if (widthOf (font, text.substring (0, mid).trimEnd() + "...") <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    const auto cut = text.substring (0, lo).trimEnd() + "...";
    // The search never tests lo = 0, so the dots alone may still be too wide; this last check
    // catches that.
    return widthOf (font, cut) <= room ? HeaderText { cut, font, box } : HeaderText { {}, font, {} };
}

// A text that is shown whole in its box or not at all.
HeaderText wholeOrNone (const juce::String& text, const juce::Font& font, R box)
{
    // A text that does not fit keeps its words and font but gets an empty box, so the box tells
    // whether it is shown.
    return widthOf (font, text) <= box.getWidth() ? HeaderText { text, font, box } : HeaderText { text, font, {} };
}
} // namespace

HeaderTexts layoutHeaderTexts (R room, const HeaderFacts& facts)
{
    HeaderTexts out;
    const auto bpmFont = look::font (11), remainingFont = look::mono (9), elapsedFont = look::mono (7.5f);
    const int hy = room.getY(), hh = room.getHeight(), W = room.getWidth();
    const int bpmWidth = widthOf (bpmFont, facts.bpm) + 2;
    const int remainingWidth = widthOf (remainingFont, facts.remaining) + 2;
    const int elapsedWidth = widthOf (elapsedFont, facts.elapsed);

    // The column widens for what it must show whole, then, while the title
    // keeps kTitleRoom, for the elapsed time and after it for the dots.
    constexpr int kDots = 40, kTitleRoom = 140;
    const int times = std::max (bpmWidth, remainingWidth + elapsedWidth);
    // Starts at a third of the room, between 96 and 150. With W = 300 that is 100; if times is 120
    // it widens to 120, and with energy to 160, which leaves the title exactly its 140.
    int rw = std::min ({ 150, W, std::max (96, W / 3) });
    rw = std::max (rw, std::min (W, std::max (bpmWidth, remainingWidth)));
    for (const int want : { times, facts.energy ? kDots + times : 0 })
        if (want > rw && W - want >= kTitleRoom)
            rw = want;
    auto right = rect (room.getRight() - rw, hy, rw, hh);
    auto left = rect (room.getX(), hy, W - rw, hh);

    // Tested again because the widening may have been refused; the dots never take room the times
    // need.
    if (facts.energy && rw - kDots >= times)
        out.dots = right.removeFromLeft (kDots);
    // The BPM line gets slightly more than half: 23 of a header 40 high, with 17 left for the
    // times.
    const int t2 = std::min (hh, hh / 2 + 3);
    auto top = right.removeFromTop (t2);
    out.bpm = wholeOrNone (facts.bpm, bpmFont, top);
    auto strip = right;
    // The remaining time has first claim on the strip. If it does not fit, the elapsed time is
    // dropped too, even where it would fit alone.
    if (remainingWidth <= strip.getWidth())
    {
        out.remaining = { facts.remaining, remainingFont, strip.removeFromRight (remainingWidth) };
        out.elapsed = wholeOrNone (facts.elapsed, elapsedFont, strip);
    }
    else
    {
        out.remaining = { facts.remaining, remainingFont, {} };
        out.elapsed = { facts.elapsed, elapsedFont, {} };
    }

    // The cover is a square as high as the header, shown only when over 102 pixels stay for the
    // texts after it and its gap of 8.
    if (left.getWidth() > hh + 110)
    {
        out.cover = left.removeFromLeft (std::min (left.getWidth(), hh));
        left.removeFromLeft (std::min (8, left.getWidth()));
    }
    if (facts.colour)
    {
        out.colourBar = left.removeFromLeft (std::min (5, left.getWidth()));
        left.removeFromLeft (std::min (7, left.getWidth()));
    }
    // The title line is cut first, 22 of 40, and the second line gets the height below it.
    const int t = std::min (hh, hh / 2 + 2);
    out.title = fittedLine (facts.title, look::font (10), left.removeFromTop (t));
    out.second = fittedLine (facts.second, look::font (7), left);
    return out;
}

} // namespace corandel::ui
