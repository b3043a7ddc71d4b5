/*
 * Paints what the main window draws itself: background, wordmark plate, status line, splitter
 * grip, master box, MIDI lamp and CPU reading. The rectangles come from resized(), and paint()
 * skips a part whose area is outside the dirty region. Small const methods turn engine, router and
 * status state into text and colours at the moment of painting, so a change shows only after a
 * repaint of its area.
 */
#include "window/MainComponent.h"

#include "engine/Engine.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "window/Wordmark.h"

#include <cmath>

namespace corandel
{

juce::Colour MainComponent::statusColour() const
{
    // Unsigned arithmetic: a counter that wrapped still gives the right age.
    const juce::uint32 age = millis() - statusTime;
    // If statusTime is 4294967290 and the counter has wrapped to 5, the age comes out as 11 ms.
    return age <= (juce::uint32) kFreshMs ? look::pal().text : look::pal().quiet();
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.fillAll (p.background);

    // Paths are filled against the bounding box of the frame's whole dirty
    // region: the lettering is drawn only when its own plate is dirty, and
    // clipped to it.
    if (g.clipRegionIntersects (wordmarkArea))
    {
        // Restores the clip at the end of this block; otherwise the parts painted below would stay
        // clipped to the wordmark.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (wordmarkArea);
        const auto plate = wordmarkArea.toFloat();
        g.setColour (p.bright.withAlpha ((juce::uint8) 0x0F));
        g.fillRoundedRectangle (plate.getX(), plate.getY() + 4, plate.getWidth(), std::max (plate.getHeight() - 8, 0.0f), 5.0f);
        g.setColour (p.bright.withAlpha ((juce::uint8) 0x59));
        // The half pixel centres the 1 px stroke on whole pixels, just inside the fill. The max()
        // calls keep a squeezed plate from getting a negative size.
        g.drawRoundedRectangle (plate.getX() + 0.5f, plate.getY() + 4.5f, std::max (plate.getWidth() - 1, 0.0f),
                                std::max (plate.getHeight() - 9, 0.0f), 5.0f, 1.0f);
        paintWordmark (g, wordmarkArea);
    }

    if (g.clipRegionIntersects (statusArea))
    {
        g.setColour (statusColour());
        g.setFont (look::font (7));
        g.drawText (statusText(), statusArea, juce::Justification::centredLeft, true);
    }

    const auto grip = juce::Rectangle<float> (46, 3).withCentre (laneSplitter.toFloat().getCentre());
    if (laneSplitter.getWidth() > 0 && laneSplitter.getHeight() > 0
        && g.clipRegionIntersects (grip.getSmallestIntegerContainer()))
    {
        g.setColour (p.edge);
        g.fillRoundedRectangle (grip, 1.5f);
    }

    if (g.clipRegionIntersects (masterArea))
        paintMaster (g);
    const auto lamp = juce::Rectangle<float> (7, 7).withCentre (midiLampArea.toFloat().getCentre());
    // Moving the left edge out by 60 px takes in the CPU text, which lies outside midiLampArea.
    // The lamp is added because its 7 px circle can be larger than a narrow area.
    if (g.clipRegionIntersects (midiLampArea.withLeft (midiLampArea.getX() - 60).getUnion (lamp.getSmallestIntegerContainer())))
        paintMidiLampAndCpu (g);
}

void MainComponent::paintMaster (juce::Graphics& g)
{
    if (masterArea.isEmpty())
        return;   // squeezed out of a narrow header: not even its outline
    const auto& p = look::pal();
    const int md = engine.masterDeck.load();
    const auto box = masterArea.toFloat();
    // A negative md means no deck is master. It passes through min() unchanged, but the colour is
    // used only where md is 0 or more.
    const auto deckColour = look::deckColour (std::min (md, 3));
    if (md >= 0)
    {
        g.setColour (deckColour.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (box, 3.5f);
    }
    g.setColour (md >= 0 ? deckColour : p.edge);
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (box.getWidth() - 1, 0.0f),
                            std::max (box.getHeight() - 1, 0.0f), 3.5f, 1.2f);

    // The label and the reading share this rectangle, one from each end, 8 px in from the border.
    const juce::Rectangle<int> inner (masterArea.getX() + 8, masterArea.getY(),
                                      std::max (masterArea.getWidth() - 16, 0), masterArea.getHeight());
    g.setFont (look::font (6));
    g.setColour (tarn::legible::reach (p.dim, p.panel, 5.0f));
    g.drawText (masterLabel(), inner, juce::Justification::centredLeft, false);
    g.setFont (look::font (8.5f));
    g.setColour (md < 0 ? p.quiet() : deckColour);
    g.drawText (masterReading(), inner, juce::Justification::centredRight, false);
}

juce::String MainComponent::masterLabel() const
{
    // masterPick holds the choice, negative for AUTO; masterDeck holds the deck that is master
    // now, so AUTO can stand beside a deck number.
    return engine.masterPick.load() < 0 ? "MASTER AUTO" : "MASTER";
}

juce::String MainComponent::masterReading() const
{
    const int md = engine.masterDeck.load();
    if (md < 0)
        return "--";
    const double bpm = engine.decks[(size_t) std::min (md, 3)].status.bpm.load();
    // Decks count from 0 inside and from 1 on screen: deck 0 at 128.04 BPM reads "1  128.0".
    return juce::String (md + 1) + "  " + juce::String (bpm, 1);
}

juce::String MainComponent::cpuReading() const
{
    // The load is a fraction, so 0.37 reads "CPU 37%".
    return "CPU " + juce::String (juce::roundToInt (engine.cpuLoad.load() * 100.0f)) + "%";
}

bool MainComponent::midiLampLit() const
{
    // Lit for less than 150 ms after the last MIDI time; it goes dark on screen at the next
    // repaint after that.
    return millis() - router.lastMidiMs.load() < 150;
}

void MainComponent::paintMidiLampAndCpu (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (midiLampLit() ? p.deck1 : p.rule);
    g.fillEllipse (juce::Rectangle<float> (7, 7).withCentre (midiLampArea.toFloat().getCentre()));

    g.setColour (p.quiet());
    g.setFont (look::mono (5.5f));
    // With the lamp area at x 500 the text runs from 440 to 494, 6 px short of it. The offset of
    // 60 must match the dirty test in paint(), or the reading could miss its repaint.
    g.drawText (cpuReading(),
                juce::Rectangle<int> (midiLampArea.getX() - 60, midiLampArea.getY(), 54, midiLampArea.getHeight()),
                juce::Justification::centredRight, false);
}

} // namespace corandel
