/*
 * Draws the track table's cells and turns its sorting, clicks and drags into browser actions.
 * cellLook decides what a cell says and in which colour role, colourOf turns a role into a colour
 * of the current palette, and paintCell places the result by column id. Rows are read through
 * entryOf, so a row whose entries were replaced gives an empty look, an unpainted cell and no
 * drag. The mouse handlers set the table's selection first, because loading works on the picked
 * row and not on a row passed along.
 */
#include "browser/LibraryView.h"

#include "browser/Camelot.h"
#include "browser/TagMenu.h"
#include "browser/TrackFilter.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "ui/Cover.h"
#include "ui/TimeText.h"

namespace corandel::ui
{
namespace
{
// Worked out afresh on each call, so it follows whatever palette look::pal() returns.
juce::Colour readable()
{
    const auto& p = look::pal();
    return tarn::legible::reach (p.dim, p.panel, 5.0f);
}

// Fills only the main text and its role. Assigning the result replaces a whole CellLook, so
// detail, extra and filled must be set after it.
LibraryView::CellLook plain (const juce::String& text, LibraryView::Ink ink)
{
    LibraryView::CellLook look;
    look.text = text;
    look.ink = ink;
    return look;
}

} // namespace

juce::Colour LibraryView::sideColour() const
{
    // The full-width browser has side -1, which the clamp turns into deck 0's colour.
    return look::deckColour (juce::jlimit (0, 3, side));
}

// The code matters for keyColour alone; the other roles ignore it.
juce::Colour LibraryView::colourOf (Ink ink, const juce::String& code) const
{
    const auto& p = look::pal();
    switch (ink)
    {
        case Ink::text:      return p.text;
        case Ink::quiet:     return p.quiet();
        case Ink::second:    return readable();
        case Ink::rule:      return p.rule;
        case Ink::keyColour: return camelotColour (code);
        case Ink::black:     return juce::Colours::black.withAlpha ((juce::uint8) 0xd9);
        // The clamp keeps -1 from indexing a deck; cellLook gives this role only while refDeck is
        // 0 or more.
        case Ink::refDeck:   return look::deckColour (juce::jlimit (0, 3, refDeck));
        case Ink::faint:     return p.quiet().withAlpha ((juce::uint8) 0xb2);
        case Ink::genreTint: return sideColour().interpolatedWith (p.text, 0.25f);
        case Ink::none:      break;
    }
    return {};
}

// For columns 1 to 3 the text is a word for a shape ("dot", "ring", a tag colour's name, "cover"),
// which paintCell draws instead of printing it.
LibraryView::CellLook LibraryView::cellLook (int row, int columnId, bool picked) const
{
    CellLook look;
    const auto* shown = entryOf (row);
    if (shown == nullptr)
        return look;
    const auto& e = *shown;
    // A played track fades to quiet. Picking its row brings the main text back to full colour,
    // while the second line stays quiet.
    const Ink ink = (e.played && ! picked) ? Ink::quiet : Ink::text;
    const Ink second = e.played ? Ink::quiet : Ink::second;
    // A reference deck whose track has no key code does not count here; the tempo column needs
    // only the deck and its BPM.
    const bool hasRef = refDeck >= 0 && refCamelot.isNotEmpty();
    const auto genre = SearchIndex::shownGenreOf (e);

    switch (columnId)
    {
        case 1:
            // mixKeys holds the codes refresh gathered from the audible decks. The dot wins over
            // the ring, so a played track that mixes still shows the dot.
            if (e.camelot.isNotEmpty() && mixKeys.contains (e.camelot))
            {
                look = plain ("dot", Ink::keyColour);
                look.filled = true;
            }
            else if (e.played)
                look = plain ("ring", Ink::quiet);
            break;
        case 2:
            if (e.colour > 0)
                look.text = look::Palette::tagColourName (juce::jmin (e.colour, 8));
            break;
        case 3:
            look.text = e.hasArt ? "cover" : "placeholder";
            break;
        case 4:
            look = plain (e.title, ink);
            // Tall rows carry artist and genre under the title, beside their own columns 5 and 6.
            if (tallRows())
            {
                look.detail = e.artist;
                look.detailInk = second;
                look.extra = genre.toUpperCase();
                look.extraInk = e.played ? Ink::quiet : Ink::genreTint;
            }
            break;
        case 5: look = plain (e.artist, second); break;
        case 6: look = plain (genre.toUpperCase(), e.userGenre.isNotEmpty() ? ink : second); break;
        case 7:
        {
            // "..." means not analysed yet, "-" analysed but without a tempo.
            look.text = ! e.analysed ? "..." : (e.bpm > 0 ? juce::String (e.bpm, 1) : juce::String ("-"));
            look.ink = ink;
            const double d = tempoDifference (refBpm, e.bpm);
            // Differences of 50 % and more are left out. Of the rest, 3.0 still takes the
            // reference deck's colour, 4.5 the second ink and 8 the faint one; the sign plays no
            // part in the choice.
            if (refDeck >= 0 && refBpm > 0 && e.bpm > 0 && std::abs (d) < 50)
            {
                look.detail = differenceText (d);
                look.detailInk = std::abs (d) <= 3.0 ? Ink::refDeck : (std::abs (d) <= 6.0 ? Ink::second : Ink::faint);
            }
            break;
        }
        case 8:
        {
            if (e.camelot.isEmpty())
            {
                look = plain (e.analysed ? "-" : "...", Ink::quiet);
                break;
            }
            const auto rel = refDeck >= 0 ? relation (e.camelot, refCamelot) : juce::String();
            look.text = e.camelot;
            // Without a reference key each pill is filled. With one, only keys that have a
            // relation to it are, and the others become outlines in their own colour.
            look.filled = ! (hasRef && rel.isEmpty());
            look.ink = look.filled ? Ink::black : Ink::keyColour;
            // Where tall rows have a reference key, the relation takes the place of the key name,
            // even when it is empty.
            if (tallRows() && hasRef)
            {
                look.detail = rel;
                look.detailInk = rel.isNotEmpty() ? Ink::text : Ink::none;
            }
            else
            {
                look.detail = e.key;
                look.detailInk = second;
            }
            break;
        }
        case 9:  look = plain (energyText (e.energy), e.energy > 0 ? ink : Ink::rule); break;
        case 10: look = plain (e.moods.joinIntoString ("  "), second); break;
        case 11: look = plain (e.note, second); break;
        case 12: look = plain (e.seconds > 0 ? timeText (e.seconds, false) : juce::String(), ink); break;
        default: break;
    }
    return look;
}

void LibraryView::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool picked)
{
    const auto& p = look::pal();
    const auto sc = sideColour();
    if (picked)
    {
        g.fillAll (sc.withAlpha ((juce::uint8) (p.light ? 0x29 : 0x21)));
        g.setColour (sc);
        g.fillRect (0, 0, 2, height);
    }
    else if (row % 2 == 1)
    {
        g.fillAll (p.raised.withAlpha ((juce::uint8) 0x80));
    }
    if (width >= 1)
    {
        // Drawn last, so the line also crosses the picked row's tint and its 2 px side bar.
        g.setColour (p.rule);
        g.fillRect (0, height - 1, width, 1);
    }
}

// Texts and roles come from cellLook, but the tag stripe, the cover and the pill's colours are
// read from the entry itself.
void LibraryView::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool picked)
{
    const auto* shown = entryOf (row);
    if (shown == nullptr)
        return;
    const auto& e = *shown;
    const auto look = cellLook (row, columnId, picked);
    const bool tall = tallRows();
    const int pad = (columnId == 8 && tall) ? 3 : 6;
    // A column narrower than its padding gives width 0, never a negative box.
    const int textW = juce::jmax (width - 2 * pad, 0);
    const juce::Rectangle<int> box (pad, 0, textW, height);
    const float w = (float) width, h = (float) height;

    auto say = [&] (const juce::String& text, Ink ink, const juce::Font& font, juce::Rectangle<int> r,
                    juce::Justification j, const juce::String& code = {})
    {
        g.setColour (colourOf (ink, code));
        g.setFont (font);
        g.drawText (text, r, j, true);
    };

    switch (columnId)
    {
        case 1:
            if (look.filled)
            {
                g.setColour (camelotColour (e.camelot));
                g.fillEllipse (w / 2 - 3.5f, h / 2 - 3.5f, 7, 7);
            }
            else if (look.text == "ring")
            {
                g.setColour (look::pal().quiet());
                g.drawEllipse (w / 2 - 3, h / 2 - 3, 6, 6, 1);
            }
            break;
        case 2:
            if (e.colour > 0)
            {
                g.setColour (look::Palette::tagColour (juce::jmin (e.colour, 8)));
                g.fillRoundedRectangle (w / 2 - 2, 4, 4, juce::jmax (h - 8, 0.0f), 2);
            }
            break;
        case 3:
        {
            const float s = juce::jmax (0.0f, juce::jmin (w - 4, h - 4));
            const auto square = juce::Rectangle<float> (s, s).withCentre ({ w / 2, h / 2 });
            juce::Graphics::ScopedSaveState state (g);
            // The layer fades the finished cover to half as one picture. Its begin and end stand
            // under the same condition and must stay paired.
            if (e.played && ! picked)
                g.beginTransparencyLayer (0.5f);
            drawCover (g, square, e.hasArt ? e.file : juce::File(), sideColour(), 2);
            if (e.played && ! picked)
                g.endTransparencyLayer();
            break;
        }
        case 4:
            if (! tall)
            {
                say (look.text, look.ink, look::font (7), box, juce::Justification::centredLeft);
                break;
            }
            else
            {
                // The title sits on the bottom of the upper half, the artist at the top of the
                // lower. At height 41 the title's box covers 0 to 22 and the artist's 21 to 41.
                const int half = height / 2;
                say (look.text, look.ink, look::font (dig ? 9.5f : 7.5f), { pad, 0, textW, height - half + 1 },
                     juce::Justification::bottomLeft);
                const auto font = look::font (dig ? 7.5f : 6.2f);
                // The artist takes its measured width plus 2, and the genre gets the rest if at
                // least 31 px remain. With textW 200 and an artist 120.3 wide, a is 123, 77 px
                // remain, and after the gap of 8 the genre has 69.
                const int a = juce::jmin ((int) std::ceil (font.getStringWidthFloat (look.detail)) + 2, textW);
                say (look.detail, look.detailInk, font, { pad, half + 1, a, height - half - 1 }, juce::Justification::topLeft);
                if (look.extra.isNotEmpty() && textW - a >= 31)
                {
                    const int gap = look.detail.isNotEmpty() ? 8 : 0;
                    say (look.extra, look.extraInk, font, { pad + a + gap, half + 1, textW - a - gap, height - half - 1 },
                         juce::Justification::topLeft);
                }
            }
            break;
        case 5: say (look.text, look.ink, look::font (7), box, juce::Justification::centredLeft); break;
        case 6: say (look.text, look.ink, look::font (6.2f), box, juce::Justification::centredLeft); break;
        case 7:
        {
            const int t = tall ? 1 : 0;
            const auto font = look::mono (tall ? 7.0f : 6.5f);
            // Without a difference to show, the tempo is centred over the full height.
            if (look.detail.isEmpty())
            {
                say (look.text, look.ink, font, box, juce::Justification::centredRight);
                break;
            }
            say (look.text, look.ink, font, { pad, 0, textW, height - height / 2 + t }, juce::Justification::bottomRight);
            say (look.detail, look.detailInk, look::mono (5.5f), { pad, height / 2 + t, textW, height - height / 2 - t },
                 juce::Justification::topRight);
            break;
        }
        case 8:
        {
            if (e.camelot.isEmpty())
            {
                say (look.text, look.ink, look::mono (6.5f), box, juce::Justification::centredLeft);
                break;
            }
            const bool hasRef = refDeck >= 0 && refCamelot.isNotEmpty();
            // The pill is 15 high and normally centred; a reference key in tall rows raises it for
            // the line below. At height 40 it spans 8 to 23 and the relation starts at 24. It
            // rises even when the relation is empty, so pills line up from row to row.
            const float y = (tall && hasRef) ? h / 2 - 12 : h / 2 - 7.5f;
            const auto kc = camelotColour (e.camelot);
            const juce::Rectangle<float> pill ((float) pad, y, 30, 15);
            if (look.filled)
            {
                g.setColour (kc.withAlpha ((juce::uint8) (e.played ? 0x73 : 0xf2)));
                g.fillRoundedRectangle (pill, 7.5f);
                g.setColour (colourOf (Ink::black));
            }
            else
            {
                g.setColour (kc.withAlpha ((juce::uint8) 0x8c));
                // The half pixel inset keeps the 1 px outline inside the same 30 by 15 box as the
                // filled pill.
                g.drawRoundedRectangle ((float) pad + 0.5f, y + 0.5f, 29, 14, 7.5f, 1);
            }
            g.setFont (look::mono (6.5f));
            // Takes the colour the branch above left set: black on a filled pill, the outline's
            // own colour otherwise.
            g.drawText (look.text, pill, juce::Justification::centred, true);
            if (tall && hasRef)
            {
                if (look.detail.isNotEmpty())
                    say (look.detail, Ink::text, look::mono (5.6f), { pad, height / 2 + 4, 40, 10 }, juce::Justification::centredLeft);
            }
            else
            {
                // Starts 4 px right of the 30 px pill; in a column too narrow for it the width
                // ends at 0.
                say (look.detail, look.detailInk, look::mono (5.6f), { pad + 34, 0, juce::jmax (textW, 34) - 34, height },
                     juce::Justification::centredLeft);
            }
            break;
        }
        case 9:  say (look.text, look.ink, look::mono (7), box, juce::Justification::centredLeft); break;
        case 10: say (look.text, look.ink, look::font (6), box, juce::Justification::centredLeft); break;
        case 11: say (look.text, look.ink, look::font (6.5f), box, juce::Justification::centredLeft); break;
        case 12: say (look.text, look.ink, look::mono (6.5f), box, juce::Justification::centredRight); break;
        default: break;
    }
}

// Both fields must be stored before filter runs, since it copies them into its query. The pick
// stays on its track through the new order.
void LibraryView::sortOrderChanged (int columnId, bool forwards)
{
    sortColumn = columnId;
    sortForwards = forwards;
    filter();
}

void LibraryView::cellClicked (int row, int, const juce::MouseEvent& event)
{
    if (onActivated)
        onActivated();
    const auto* e = entryOf (row);
    if (event.mods.isPopupMenu() && e != nullptr)
    {
        // Copied out of the entry, so the menu does not depend on a pointer into library.entries.
        const auto file = e->file;
        table.selectRow (row);
        tagMenu (file);
    }
}

void LibraryView::cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event)
{
    // Must come first: loadSelected takes its file from the table's picked row.
    table.selectRow (row);
    const auto* e = entryOf (row);
    // A double-click on the note column edits the note and loads nothing.
    if (columnId == 11 && e != nullptr)
    {
        editNote (e->file);
        return;
    }
    loadSelected (deckForLoad(), event.mods.isShiftDown());
}

// Gives the full path of the first selected row only. An empty var tells the table to start no
// drag.
juce::var LibraryView::getDragSourceDescription (const juce::SparseSet<int>& selected)
{
    if (selected.isEmpty())
        return {};
    const auto* e = entryOf (selected[0]);
    if (e == nullptr)
        return {};
    return e->file.getFullPathName();
}

} // namespace corandel::ui
