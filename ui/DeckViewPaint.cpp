// What a deck panel draws itself: ground, playing bar, outline, the wells
// behind its groups (kept in an image), the header, the tempo offset, the
// GRID label and the hint that the grid is locked.

#include "ui/DeckView.h"

#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "look/SignFont.h"
#include "look/Well.h"
#include "ui/Cover.h"
#include "ui/DeckViewTexts.h"
#include "ui/GridMoved.h"
#include "ui/TimeText.h"

#include <initializer_list>

namespace corandel::ui
{
namespace
{
using R = juce::Rectangle<int>;

// The smallest rectangle holding the shown members that have a size.
R groupOf (std::initializer_list<const juce::Component*> members, std::initializer_list<R> areas = {})
{
    R group;
    // The first rectangle with a size replaces the empty start and later ones widen it. When
    // nothing qualifies the result stays empty, which wellAreas tests for.
    const auto add = [&group] (R r) {
        if (r.isEmpty())
            return;
        group = group.isEmpty() ? r : group.getUnion (r);
    };
    // A hidden member adds nothing even when it still has bounds, so a well shrinks to the
    // controls that are shown.
    for (const auto* c : members)
        if (c->isVisible())
            add (c->getBounds());
    for (const auto& r : areas)
        add (r);
    return group;
}

// One subdued text colour for the header's second line, the elapsed time, the tempo offset and the
// plain GRID label, so they match.
juce::Colour secondary (const look::Palette& p)
{
    return tarn::legible::reach (p.dim, p.panel, 5.0f);
}
} // namespace

// The still image must come first: it is opaque and covers the whole panel, so anything drawn
// before it would be lost.
void DeckView::paint (juce::Graphics& g)
{
    paintStill (g);
    paintHeader (g);
    paintTempoText (g);
    paintGridLabel (g);
    paintLockedHint (g);
}

// Works in panel units; the caller's transform does the scaling. The audible flag is handed in
// rather than read here, so the picture agrees with the flag stored beside it.
void DeckView::paintGround (juce::Graphics& g, bool audible)
{
    const auto& p = look::pal();
    const auto colour = look::deckColour (deck);
    const float W = (float) getWidth(), H = (float) getHeight();
    // the corners show the window's background: the panel is opaque
    g.fillAll (p.background);
    const auto top = p.light ? p.raised : p.raised.interpolatedWith (colour, 0.04f);
    // The gradient ends at 220 px or at the panel's height, whichever is less: a panel 400 px high
    // is plain panel colour from 220 down, one 150 px high fades over its full height.
    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, p.panel, std::min (H, 220.0f)));
    g.fillRoundedRectangle (0, 0, W, H, 4.0f);

    // Alpha 230 of 255 is about 90 %, 89 about 35 %. This bar and the glow below it stay within
    // the top 6 px, inside the 8 px strip that refresh repaints when the audible flag changes. A
    // taller bar needs a taller strip.
    g.setColour (colour.withAlpha ((juce::uint8) (audible ? 230 : 89)));
    g.fillRoundedRectangle (6, 0, W - 12, 2, 1.0f);
    if (audible && ! p.light)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 31));
        g.fillRoundedRectangle (4, 0, W - 8, 6, 3.0f);
    }

    // The half-pixel inset centres a one-pixel line on the outermost pixels, so it is drawn sharp.
    g.setColour (dragOver ? colour : p.rule);
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1, H - 1, 4.0f, dragOver ? 2.0f : 1.0f);
}

// The ground and the wells change only with the layout, the skin, the
// playing bar and a drag over the panel: they are drawn once into an opaque
// image, and every repaint of a text or a child blits from it.
void DeckView::paintStill (juce::Graphics& g)
{
    // The image is made in physical pixels, so text and edges stay sharp on a scaled display, and
    // a move to a display with another scale makes it stale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto wells = wellAreas();
    // Read once: the flag may change during the paint, and the image and its stored key must come
    // from the same value.
    const bool audible = status().audible.load();
    auto& c = still;
    // Whatever paintGround and paintWells come to depend on has to be compared here and stored
    // after drawing, or the panel keeps showing an old image.
    const bool stale = c.image.isNull() || c.scale != scale || c.skin != look::skinIndex()
                       || c.generation != look::skinGeneration() || c.wells != wells || c.audible != audible
                       || c.dragOver != dragOver || c.size != getLocalBounds();
    if (stale && getWidth() > 0 && getHeight() > 0)
    {
        // A width of 333 at scale 1.25 gives 416 pixels; the lower bound of 1 keeps a tiny panel
        // from asking for an empty image. The pixels are not cleared, because paintGround fills
        // them all first.
        c.image = juce::Image (juce::Image::RGB, std::max (1, juce::roundToInt ((float) getWidth() * scale)),
                               std::max (1, juce::roundToInt ((float) getHeight() * scale)), false);
        juce::Graphics ig (c.image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintGround (ig, audible);
        paintWells (ig, wells);
        c.scale = scale;
        c.skin = look::skinIndex();
        c.generation = look::skinGeneration();
        c.wells = wells;
        c.audible = audible;
        c.dragOver = dragOver;
        c.size = getLocalBounds();
    }
    // Scaling by the inverse brings the image back to panel units, so its pixels land one to one
    // on the display's.
    if (! c.image.isNull())
        g.drawImageTransformed (c.image, juce::AffineTransform::scale (1.0f / c.scale));
}

// The slots keep their order: transport, switches, pads, loop, tempo. A group with nothing shown
// stays as an empty rectangle, so paintStill can compare old and new wells slot by slot.
std::array<juce::Rectangle<int>, 5> DeckView::wellAreas() const
{
    // TAP sits in SNAP's row in some layouts and in the switch column in others
    const bool tapBySnap = std::abs (tap.getY() - snap.getY()) < 4;
    const auto transport = groupOf ({ &master, &sync, &cue, &play });
    auto switches = tapBySnap ? groupOf ({ &quantize, &vinyl, &keyLock }) : groupOf ({ &quantize, &vinyl, &keyLock, &tap });
    // Only the first and last buttons of each row are named, so the layout has to keep the others
    // between them for the well to enclose them all.
    const auto pads = groupOf ({ &modeButtons[0], &modeButtons[3], &this->pads[0], &this->pads[7] });
    const auto loop = tapBySnap ? groupOf ({ &loopIn, &reloop, &snap, &tap }, { gridLabel })
                                : groupOf ({ &loopIn, &reloop, &snap }, { gridLabel });
    const auto tempoWell = groupOf ({ &range, &tempo, &nudgeDown, &nudgeUp }, { tempoText });

    auto transportWell = transport;
    // one row, as in the compact wide layout: the switches share the transport's well
    if (! switches.isEmpty() && ! transport.isEmpty()
        && std::abs (switches.getCentreY() - transport.getCentreY()) < 8)
    {
        transportWell = transport.getUnion (switches);
        switches = {};
    }
    return { transportWell, switches, pads, loop, tempoWell };
}

void DeckView::paintWells (juce::Graphics& g, const std::array<juce::Rectangle<int>, 5>& wells)
{
    const auto colour = look::deckColour (deck);
    for (const auto& r : wells)
        look::drawWell (g, r.toFloat(), colour);
}

// A header 300 px wide gives 30 to the deck number and 80 to the gain place, leaving 190. At 90 px
// the gain place gets only 60 and the room is empty, never negative. The 30 is also used in
// paintHeader; change both together.
juce::Rectangle<int> DeckView::headerRoom() const
{
    const int hw = headerArea.getWidth();
    const int n = std::min (hw, 30);
    // the GAIN knob and ON button sit in the next 80 px
    const int gainRoom = std::min (hw - n, 80);
    return headerArea.withTrimmedLeft (n + gainRoom);
}

// Gives nothing until there is a track and the deck reports it loaded; paintHeader then draws the
// waiting or empty text. A fact added here also belongs in headerSignature, or its change will not
// repaint the header.
std::optional<HeaderTexts> DeckView::headerTexts() const
{
    const auto track = engine.trackOf (deck);
    if (track == nullptr || ! status().loaded.load())
        return std::nullopt;
    const auto& s = status();
    // Without a tag source the defaults stand in. A colour or energy above zero counts as set, and
    // only then is room asked for the bar or the dots.
    const Tags tags = tagsFor ? tagsFor (track->file) : Tags();
    HeaderFacts facts;
    facts.title = track->title;
    facts.second = track->artist;
    if (track->analysis.key.isNotEmpty())
        facts.second << "     " << track->analysis.key << "  " << track->analysis.camelot;
    facts.bpm = headerBpm (s.bpm.load());
    facts.remaining = remainingText (s.length.load(), s.position.load());
    facts.elapsed = timeText (s.position.load(), false) + "  ";
    facts.colour = tags.colour > 0;
    facts.energy = tags.energy > 0;
    return layoutHeaderTexts (headerRoom(), facts);
}

void DeckView::paintHeader (juce::Graphics& g)
{
    const auto& p = look::pal();
    const auto colour = look::deckColour (deck);
    const int hx = headerArea.getX(), hy = headerArea.getY(), hw = headerArea.getWidth(), hh = headerArea.getHeight();
    if (hw <= 0 || hh <= 0)
        return;

    const int n = std::min (hw, 30);
    g.setColour (colour);
    g.setFont (look::signFont (13));
    g.drawText (juce::String (deck + 1), hx, hy, n, hh, juce::Justification::centred, false);

    const auto track = engine.trackOf (deck);
    // headerTexts looks the track up for itself, so this function's own pointer is tested too
    // before it is dereferenced.
    if (const auto parts = headerTexts(); parts && track != nullptr)
    {
        paintLoaded (g, *track, *parts);
        return;
    }
    const auto room = headerRoom();
    // Width kept free at the right: a third of the room, but between 96 and 150 and never more
    // than there is. A room of 190 keeps 96 free, one of 600 keeps 150, and one of 60 leaves no
    // space for the text.
    const int rw = std::min ({ 150, room.getWidth(), std::max (96, room.getWidth() / 3) });
    const bool waiting = loading.isNotEmpty();
    g.setColour (waiting ? colour : p.quiet());
    g.setFont (look::font (8));
    g.drawText (emptyHeader (loading), room.withTrimmedRight (rw), juce::Justification::centredLeft, true);
}

// The boxes from layoutHeaderTexts decide what appears: each part with an empty box is skipped.
void DeckView::paintLoaded (juce::Graphics& g, const Track& track, const HeaderTexts& parts)
{
    const auto& p = look::pal();
    const auto colour = look::deckColour (deck);
    const auto& s = status();
    const int hy = headerArea.getY(), hh = headerArea.getHeight();
    const auto say = [&g] (const HeaderText& t, juce::Justification j)
    {
        if (t.box.isEmpty())
            return;
        g.setFont (t.font);
        // No ellipsis is asked for, since the layout has already shortened the text to fit its
        // box.
        g.drawText (t.text, t.box, j, false);
    };

    if (! parts.cover.isEmpty())
        drawCover (g, parts.cover.reduced (1).toFloat(), track.file, colour, 3.0f);
    const Tags tags = tagsFor ? tagsFor (track.file) : Tags();
    if (! parts.colourBar.isEmpty())
    {
        // Tag numbers above 8 take the colour of 8.
        g.setColour (look::Palette::tagColour (std::min (tags.colour, 8)));
        g.fillRoundedRectangle (parts.colourBar.withTrimmedTop (6).withTrimmedBottom (6).toFloat(), 2.0f);
    }
    if (! parts.dots.isEmpty())
        for (int k = 0; k < 5; ++k)
        {
            // An energy of 3 lights the dots for k = 0, 1 and 2. Centres lie 7 px apart, from 6 to
            // 34 px into the box.
            g.setColour (tags.energy >= k + 1 ? p.text : p.rule);
            g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre ({ (float) parts.dots.getX() + 6 + 7 * k, hy + hh / 2.0f }));
        }

    g.setColour (p.text);
    // The upper line sits at the bottom of its box and the lower one at the top, which draws each
    // pair of lines together.
    say (parts.title, juce::Justification::bottomLeft);
    g.setColour (secondary (p));
    say (parts.second, juce::Justification::topLeft);

    g.setColour (s.sync.load() ? colour : p.text);
    say (parts.bpm, juce::Justification::bottomRight);
    const double length = s.length.load(), position = s.position.load();
    g.setColour (remainingWarns (length, position, s.audible.load()) ? p.hot : p.text);
    say (parts.remaining, juce::Justification::topRight);
    g.setColour (secondary (p));
    say (parts.elapsed, juce::Justification::topRight);
}

void DeckView::paintTempoText (juce::Graphics& g)
{
    if (tempoText.isEmpty())
        return;
    g.setColour (secondary (look::pal()));
    g.setFont (look::mono (6));
    g.drawText (tempoOffset (status().tempoPercent.load()), tempoText, juce::Justification::centred, false);
}

// refresh builds its label with the same two calls to decide on a repaint, so a change to the
// wording or its inputs here must be made there too.
void DeckView::paintGridLabel (juce::Graphics& g)
{
    if (gridLabel.isEmpty())
        return;
    double ms = 0, gridBpm = 0, heardBpm = 0;
    const bool moved = gridMovedBy (engine, deck, ms, gridBpm, heardBpm);
    const auto label = gridLabelText (moved, ms, gridBpm, heardBpm, gridEdit);
    g.setColour (label.deckColour ? look::deckColour (deck) : secondary (look::pal()));
    g.setFont (label.mono ? look::mono (6) : look::font (6));
    g.drawText (label.text, gridLabel, juce::Justification::centredRight, false);
}

void DeckView::paintLockedHint (juce::Graphics& g)
{
    if (gridEdit || gridEarlier.getWidth() <= 0)
        return;
    // The hint takes the place of the grid buttons, from gridEarlier to gridDouble when the latter
    // has a size, and lockedHint picks a wording for that width.
    auto area = gridEarlier.getBounds();
    if (! gridDouble.getBounds().isEmpty())
        area = area.getUnion (gridDouble.getBounds());
    const auto font = look::font (5.5f);
    g.setColour (look::pal().quiet());
    g.setFont (font);
    g.drawText (lockedHint (font, (float) area.getWidth()), area, juce::Justification::centred, false);
}
} // namespace corandel::ui
