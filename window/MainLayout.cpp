/*
 * Computes the main window's rectangles from sizes and switches alone, with no component involved.
 * layoutHeader runs first because it settles headerHeight, which layoutBody takes as the top of
 * everything below. Both work by taking pieces off a remaining width or height and clamping to
 * what is left, so a small window yields empty rectangles instead of negative ones. At the default
 * 1440 by 920 the header is 46 high and the lanes start at y 46.
 */
#include "window/MainLayout.h"

#include <algorithm>

namespace corandel
{
namespace
{

// Header items take their places from the right end of the bar, each as wide
// as is left for it, so a narrow window empties the status line first.
struct HeaderRow
{
    // x0 is the fixed left end and r the width still free to its right; take shrinks r, so the
    // order of calls is the order from the right edge.
    int x0, r, y, buttonHeight, barHeight;

    juce::Rectangle<int> take (int width, int gap, int top, int height)
    {
        const int w = std::max (std::min (r, width), 0);
        const juce::Rectangle<int> placed (x0 + r - w, top, w, height);
        r -= w;
        // The gap also comes out of what is left, so r stops at zero.
        r -= std::min (r, gap);
        return placed;
    }

    juce::Rectangle<int> button (int width, int gap) { return take (width, gap, 9, buttonHeight); }
};

void layoutHeader (const MainLayoutInput& in, MainLayout& out)
{
    const int w = in.width, h = in.height;
    int hh = std::min (h, MainLayout::kHeader);
    const int bw = std::max (w - 24, 0);
    const int bh = std::max (hh - 12, 0);

    out.wordmark = { 12, 6, std::min (bw, 200), bh };
    int r = bw - out.wordmark.getWidth();
    const int gap = std::min (r, 16);
    // At width 1440 the row starts at x 228 with 1200 free, and its first button of 90 lands at x
    // 1338. Buttons are 6 lower than the bar's content, 28 against 34.
    HeaderRow row { 12 + out.wordmark.getWidth() + gap, r - gap, 9, std::max (bh, 6) - 6, bh };

    out.thanksButton = row.button (90, 8);
    out.audioButton = row.button (70, 8);
    out.controllersButton = row.button (130, 8);
    out.midiLamp = row.take (16, 70, 6, bh);
    out.recButton = row.button (100, 8);
    out.master = row.take (128, 8, 9, row.buttonHeight);
    out.fourDecksButton = row.button (72, 2);
    out.twoDecksButton = row.button (72, 8);
    out.sideBrowsersButton = row.button (118, 2);
    out.digButton = row.button (56, 8);
    out.skinButton = row.button (124, 12);
    out.status = { row.x0, 6, std::max (row.r, 0), bh };

    // Too narrow for a readable status line: it gets a row of its own under
    // the buttons, as wide as the bar, and the body starts lower.
    if (in.statusMinimum > 0 && out.status.getWidth() < in.statusMinimum && bw > out.status.getWidth())
    {
        const int top = hh - 6;
        out.status = { 12, top, bw, std::clamp (h - top, 0, MainLayout::kStatusRow) };
        hh = std::min (h, hh + MainLayout::kStatusRow);
    }
    out.headerHeight = hh;
}

// The thresholds join without a jump: 1440 / 6 is 240 and 1400 / 5 is 280, the fixed widths used
// below them.
int sideWidth (int W, int decks)
{
    if (decks == 4)
        return W >= 1440 ? std::min (W / 6, 400) : 240;
    return W >= 1400 ? std::min (W / 5, 440) : 280;
}

int deckAreaHeight (int H, int decks, bool sides)
{
    if (sides)
        return std::max (H - 12, 0);
    // Four decks run from 440 at H 590 to 620 at H 770, two decks from 420 at H 600 to 520 at H
    // 700; the rest of the height goes to the browser below.
    const int dh = decks == 4 ? (H >= 590 ? std::min (H, 770) - 150 : 440)
                              : (H >= 600 ? std::min (H, 700) - 180 : 420);
    return std::min (dh, H);
}

int mixerWidth (int mw, int decks, bool sides)
{
    if (decks == 4)
        return std::clamp (mw / 3, sides ? 400 : 420, 480);
    return mw >= 1200 ? std::min (mw / 4, 360) : 300;
}

void layoutBody (const MainLayoutInput& in, MainLayout& out)
{
    const int w = in.width, hh = out.headerHeight;
    const int hb = in.height - hh;
    const int decks = in.deckCount >= 4 ? 4 : 2;

    int W = std::max (w - 24, 0);
    if (in.controllersShown)
    {
        const int p = std::min (w, MainLayout::kControllersWidth);
        out.controllers = { w - p, hh, p, hb };
        W = std::max (w - p - 24, 0);
    }

    int mx = 12, mw = W;
    if (in.sideBrowsers)
    {
        const int s = sideWidth (W, decks);
        const int a = std::min (W, s);
        out.browser = { 12, hh, a, std::max (hb - 12, 0) };
        int r = W - a;
        const int g = std::min (r, 8);
        r -= g;
        const int b = std::min (r, s);
        out.rightBrowser = { 12 + W - b, hh, b, std::max (hb - 12, 0) };
        r -= b;
        r -= std::min (r, 8);
        // From here mx and mw describe the middle column. With two decks and W 1416 the sides take
        // 283 each, leaving mx 303 and mw 834.
        mx = 12 + a + g;
        mw = r;
    }

    int y = hh, H = hb;
    // y and H move together, so a lane that no longer fits gets the height left, down to zero.
    // Gaps go between lanes, not after the last.
    for (int i = 0; i < decks; ++i)
    {
        const int lane = std::min (H, in.laneHeight);
        out.lanes[(size_t) i] = { mx, y, mw, lane };
        y += lane;
        H -= lane;
        if (i < decks - 1)
        {
            const int g = std::min (H, 3);
            y += g;
            H -= g;
        }
    }
    out.laneSplitter = { mx, y, mw, std::min (H, 10) };
    y += out.laneSplitter.getHeight();
    H -= out.laneSplitter.getHeight();
    const int dy = y;
    const int dh = deckAreaHeight (H, decks, in.sideBrowsers);

    const int m = mixerWidth (mw, decks, in.sideBrowsers);
    const int d = mw - m;
    // A window narrower than the mixer leaves the deck columns empty, never negative.
    const int c = std::max ((d - 16) / 2, 0);
    // The mixer gets what the two deck columns and their gaps leave. With mw 1416: m 354, c 523,
    // and 1416 - 523 - 8 - 523 - 8 gives 354 again.
    const int lw = std::min (mw, c);
    int r = mw - lw;
    const int g1 = std::min (r, 8);
    r -= g1;
    const int rw = std::min (r, c);
    r -= rw;
    r -= std::min (r, 8);
    out.mixer = { mx + lw + g1, dy, r, dh };
    const int rx = mx + mw - rw;

    out.compact = d < 776 || decks == 4;
    if (decks == 4)
    {
        // Two rows with 6 between them; the lower one takes the odd pixel, so dh 441 splits into
        // 217 and 218.
        const int t = std::max (std::min (dh, (dh - 6) / 2), 0);
        const int u = std::max (dh - 6 - t, 0);
        out.decks = { juce::Rectangle<int> (mx, dy, lw, t), { rx, dy, rw, t },
                      { mx, dy + t + 6, lw, u }, { rx, dy + t + 6, rw, u } };
        out.deckPlaced = { true, true, true, true };
    }
    else
    {
        out.decks[0] = { mx, dy, lw, dh };
        out.decks[1] = { rx, dy, rw, dh };
        out.deckPlaced = { true, true, false, false };
    }

    if (! in.sideBrowsers)
    {
        // Below the decks, with 12 kept free at the bottom: 733 - 520 leaves 213, so the browser
        // is 193 high.
        const int left = H - dh;
        const int g = std::min (left, 8);
        out.browser = { mx, dy + dh + g, mw, std::max (left - g - 12, 0) };
    }
}

} // namespace

MainLayout layoutMain (const MainLayoutInput& in)
{
    MainLayout out;
    layoutHeader (in, out);
    layoutBody (in, out);
    return out;
}

} // namespace corandel
