/*
 * Paints the card of the picked track and the listen bar, and turns clicks on them into loading a
 * track or listening to one. The code asks the owner for the entry, file and position at the
 * moment of each paint or click, so a change there shows at the next repaint. Playback goes
 * through the owner's callbacks, which are tested before use because they may be unset. A listen
 * position below zero, or no callback for it, means nothing is being listened to.
 */
#include "browser/LibraryView.h"

#include "browser/Camelot.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "ui/Cover.h"

namespace corandel::ui
{

void LibraryView::Card::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    const auto* e = owner->pickedEntry();
    if (e == nullptr)
    {
        g.setColour (p.quiet());
        g.setFont (look::font (6.5f));
        g.drawText ("pick a track", getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, true);
        return;
    }
    // The cover is a square with 6 px above and below, held at zero on a very low card. At a
    // height of 40 it is 28 px wide and the text starts at 28 + 16 = 44.
    const float s = (float) juce::jmax (0, getHeight() - 12);
    drawCover (g, { 6, 6, s, s }, e->hasArt ? e->file : juce::File(), owner->sideColour(), 3);
    auto text = getLocalBounds().withTrimmedLeft ((int) s + 16).reduced (0, 6);
    g.setColour (p.text);
    g.setFont (look::font (8.5f));
    // removeFromTop also shrinks the text area, so the line below the title gets the lower half
    // that is left.
    g.drawText (e->title, text.removeFromTop (text.getHeight() / 2), juce::Justification::bottomLeft, true);
    g.setColour (tarn::legible::reach (p.dim, p.panel, 5.0f));
    g.setFont (look::font (6.5f));
    juce::String line = e->artist;
    if (e->bpm > 0)
        line += "   " + juce::String (e->bpm, 1) + " BPM";
    if (e->camelot.isNotEmpty())
        line += "   " + e->camelot;
    // The relation needs a reference deck and its code; codes that do not mix give an empty text,
    // and then no gap is added either.
    if (owner->refDeck >= 0 && owner->refCamelot.isNotEmpty())
    {
        const auto rel = relation (e->camelot, owner->refCamelot);
        if (rel.isNotEmpty())
            line += "   " + rel;
    }
    g.drawText (line, text, juce::Justification::topLeft, true);
}

void LibraryView::Card::mouseDoubleClick (const juce::MouseEvent& event)
{
    owner->loadSelected (owner->deckForLoad(), event.mods.isShiftDown());
}

void LibraryView::ListenBar::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    const double at = owner->listenPosition ? owner->listenPosition() : -1.0;
    if (at >= 0)
    {
        g.setColour (p.deck2.withAlpha ((juce::uint8) 0x80));
        g.fillRect (0.0f, 0.0f, (float) getWidth() * (float) juce::jlimit (0.0, 1.0, at), (float) getHeight());
    }
    g.setColour (p.quiet());
    g.setFont (look::font (6.0f));
    const auto file = (at >= 0 && owner->listenFile) ? owner->listenFile() : juce::File();
    g.drawText (at >= 0 ? file.getFileNameWithoutExtension() : juce::String ("LISTEN: space"),
                getLocalBounds().reduced (6, 0), juce::Justification::centredLeft, true);
}

void LibraryView::ListenBar::mouseDown (const juce::MouseEvent& event)
{
    mouseDrag (event);
}

// A press comes through here too, so clicking and dragging both seek. A file named by listenFile
// goes before the picked entry, which keeps a drag on the running track after the selection has
// moved. Positions beyond either end are held to 0 or 1; x 50 in a width of 200 gives 0.25.
void LibraryView::ListenBar::mouseDrag (const juce::MouseEvent& event)
{
    if (getWidth() <= 0 || ! owner->onListen)
        return;
    const auto file = owner->listenFile ? owner->listenFile() : juce::File();
    const auto* e = owner->pickedEntry();
    const auto target = file != juce::File() ? file : (e != nullptr ? e->file : juce::File());
    if (target != juce::File())
        owner->onListen (target, juce::jlimit (0.0, 1.0, (double) event.x / getWidth()));
}

void LibraryView::toggleListen()
{
    const auto* e = pickedEntry();
    const auto picked = e != nullptr ? e->file : juce::File();
    if (listenPosition && listenPosition() >= 0)
    {
        // Stops when the picked track is the one running or nothing is picked. With another track
        // picked it falls through and starts that one, without calling onStopListen first.
        if (! listenFile || listenFile() == picked || picked == juce::File())
        {
            if (onStopListen)
                onStopListen();
            return;
        }
    }
    if (picked != juce::File() && onListen)
        onListen (picked, 0.25);
}

} // namespace corandel::ui
