// The picked track's card: cover, title, artist, details, tempo, key, and
// how it sits against the deck that MATCH measures by.

#include "browser/TrackCard.h"

#include "browser/Camelot.h"
#include "browser/LibraryView.h"
#include "browser/TrackFilter.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "ui/Cover.h"
#include "ui/TimeText.h"

#include <cmath>

namespace corandel::ui
{
namespace
{
const juce::String kHint = "pick a track: its cover, what it is, and how it sits against the deck playing";

// The entry the card shows: the first row with the picked file's path, so
// that two rows of one file show the same card.
const Entry* shownEntry (const LibraryView& view)
{
    const auto* picked = view.pickedEntry();
    if (picked == nullptr)
        return nullptr;
    // entryOf may give null for a row, hence the test before the file is compared.
    for (int row = 0; row < (int) view.rows.size(); ++row)
        if (const auto* e = view.entryOf (row); e != nullptr && e->file == picked->file)
            return e;
    // The picked entry may have no row at present, for instance when the filter hides it. The card
    // then shows that entry itself.
    return picked;
}

// The tempo is the card's big figure: at this face's width "128.0" needs
// more than its 72 px, so the font shrinks to fit rather than losing digits.
juce::Font fitted (juce::Font font, const juce::String& s, float width)
{
    // The height shrinks in proportion to the excess: text 90 px wide at height 13 gets height
    // 10.4 for a width of 72. Text that fits keeps its font.
    const float needed = font.getStringWidthFloat (s);
    return needed > width && needed > 0 ? font.withHeight (font.getHeight() * width / needed) : font;
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Justification j)
{
    // The last argument lets JUCE end text that is too long with an ellipsis.
    g.drawText (s, r, j, true);
}
} // namespace

juce::String cardTempo (const Entry& e)
{
    // A tempo of 0 or less counts as unknown.
    return e.bpm > 0 ? juce::String (e.bpm, 1) : juce::String ("--");
}

juce::String cardDetails (const Entry& e)
{
    juce::StringArray parts;
    // The user's word replaces the file's genre rather than standing beside it. Empty parts are
    // skipped before joining, so genre "Techno" and year "2019" alone give "TECHNO  /  2019" with
    // no stray separators.
    const auto genre = e.userGenre.isNotEmpty() ? e.userGenre : e.genre;
    for (const auto& part : { genre.toUpperCase(), e.album, e.year, e.label })
        if (part.isNotEmpty())
            parts.add (part);
    if (e.seconds > 0)
        parts.add (timeText (e.seconds, false));
    return parts.joinIntoString ("  /  ");
}

CardComparison cardComparison (const Entry& e, int refDeck, double refBpm, const juce::String& refCamelot)
{
    // Decks count from 0, so a negative number means no reference. The empty text makes paint
    // leave the line out.
    if (refDeck < 0)
        return {};
    // "KEY ?" stays when either key is unknown, while "KEY CLASH" needs both keys and no relation
    // between them. In both cases `rel` is empty, which keeps `mixes` false.
    juce::String key = "KEY ?";
    juce::String rel;
    if (e.camelot.isNotEmpty() && refCamelot.isNotEmpty())
    {
        rel = relation (e.camelot, refCamelot);
        key = rel.isNotEmpty() ? "KEY " + rel : juce::String ("KEY CLASH");
    }
    CardComparison out;
    out.text = "VS DECK " + juce::String (refDeck + 1) + "  " + key;
    const bool hasTempo = e.bpm > 0 && refBpm > 0;
    // The figure is how far the track must be sped up to meet the deck: deck 128 against track 126
    // gives "+1.6%". Without both tempos the result is 1000, which hasTempo and the limit of 50
    // keep out of the text.
    const double d = tempoDifference (refBpm, e.bpm);
    if (hasTempo && std::abs (d) < 50)
        out.text += "  " + differenceText (d);
    // Stricter than matches(), which lets a track through when the reference key or tempo is
    // unknown. Here both must be known and fit.
    out.mixes = hasTempo && std::abs (d) <= 6.0 && rel.isNotEmpty();
    return out;
}

void LibraryView::Card::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const float W = (float) getWidth(), H = (float) getHeight();
    const auto accent = owner->sideColour();

    g.setGradientFill (juce::ColourGradient::vertical (p.raised.interpolatedWith (accent, p.light ? 0.0f : 0.06f), 0.0f,
                                                       p.panel, H));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    g.setColour (p.rule);
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 4.0f, 1.0f);

    // There is a margin of 8 px on each side. From here on, sizes are cut with min and max so that
    // a very small card gives empty rectangles and not negative ones.
    const float w = std::max (W - 16.0f, 0.0f), h = std::max (H - 16.0f, 0.0f);
    const float s = std::min (w, h);
    const auto* e = shownEntry (*owner);
    drawCover (g, { 8.0f, 8.0f, s, h }, e != nullptr && e->hasArt ? e->file : juce::File(), accent, 3.0f);

    const float gap = std::min (w - s, 10.0f);
    // The text column takes what the cover and the gap leave. A card of 300 by 96 gives w 284, h
    // 80, a cover 80 wide and a gap of 10, so x0 is 98 and tw is 194.
    const float x0 = 8.0f + s + gap, tw = w - s - gap;
    if (e == nullptr)
    {
        g.setColour (p.quiet());
        g.setFont (look::font (6.5f));
        text (g, kHint, { x0, 8.0f, tw, h }, juce::Justification::centredLeft);
        return;
    }

    // The bottom 24 % of the height is kept for the comparison line, and the rest, r, holds the
    // other text. With h 80 these are 19.2 and 60.8, and the tempo box is 72 by 33.6.
    const float b = std::min (h, 0.24f * h), r = h - b;
    const float bw = std::min (tw, 72.0f), bh = std::min (r, 0.42f * h);
    g.setColour (p.text);
    g.setFont (fitted (look::font (13.0f), cardTempo (*e), bw));
    text (g, cardTempo (*e), { x0 + tw - bw, 8.0f, bw, bh }, juce::Justification::bottomRight);

    if (e->camelot.isNotEmpty())
    {
        // The key badge hangs below the tempo at the same right edge, 2 px lower and at most 16 px
        // high.
        const float badgeW = std::min (bw, 36.0f);
        const juce::Rectangle<float> badge (x0 + tw - badgeW, 8.0f + bh + 2.0f, badgeW,
                                            std::max (std::min (r - bh, 18.0f) - 2.0f, 0.0f));
        g.setColour (camelotColour (e->camelot));
        g.fillRoundedRectangle (badge, 8.0f);
        g.setColour (owner->colourOf (Ink::black));
        g.setFont (look::mono (7.0f));
        text (g, e->camelot, badge, juce::Justification::centred);
    }

    // Title, artist and details stop 6 px short of the tempo column, so they never run under it.
    // Their heights are 28, 22 and 22 % of h, which together stay within the 76 % above the
    // comparison line.
    const float cw = (tw - bw) - std::min (tw - bw, 6.0f);
    const float th = std::min (r, 0.28f * h), ah = std::min (r - th, 0.22f * h);
    const auto left = juce::Justification::centredLeft;
    g.setColour (p.text);
    g.setFont (look::font (8.5f));
    text (g, e->title, { x0, 8.0f, cw, th }, left);
    g.setColour (owner->colourOf (Ink::second));
    g.setFont (look::font (6.8f));
    text (g, e->artist, { x0, 8.0f + th, cw, ah }, left);
    g.setColour (accent.interpolatedWith (p.text, 0.3f));
    g.setFont (look::font (6.0f));
    text (g, cardDetails (*e), { x0, 8.0f + th + ah, cw, std::min (r - th - ah, 0.22f * h) }, left);

    const auto vs = cardComparison (*e, owner->refDeck, owner->refBpm, owner->refCamelot);
    if (vs.text.isEmpty())
        return;
    g.setColour (owner->colourOf (vs.mixes ? Ink::refDeck : Ink::second));
    g.setFont (look::mono (5.8f));
    text (g, vs.text, { x0, 8.0f + h - b, tw, b }, left);
}

// The first silent deck of this browser's side, else its first deck, which
// the main window then refuses while it plays.
void LibraryView::Card::mouseDoubleClick (const juce::MouseEvent&)
{
    owner->loadSelected (owner->deckForLoad(), false);
}

} // namespace corandel::ui
