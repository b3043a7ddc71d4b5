#include "ui/ControllerView.h"

#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "look/SignFont.h"

namespace corandel::ui
{
namespace
{

juce::Colour soft()
{
    const auto& p = look::pal();
    return tarn::legible::reach (p.dim, p.panel, 5.0f);
}

struct Counts
{
    int ok = 0, fixed = 0, other = 0;
};

Counts countSteps (const std::vector<Router::CheckStep>& steps)
{
    Counts c;
    for (const auto& s : steps)
        ++(s.result == "ok" ? c.ok : s.result == "fixed" ? c.fixed : c.other);
    return c;
}

// The next line of a text box, at most h high.
juce::Rectangle<int> nextLine (juce::Rectangle<int>& box, int h)
{
    return box.removeFromTop (juce::jmin (h, box.getHeight()));
}

} // namespace

juce::StringArray ControllerView::checkLines() const
{
    juce::StringArray lines;
    const int n = (int) router.checkSteps.size();
    if (n == 0)
        return lines;
    const bool running = router.checking.load() && router.checkIndex < n;
    if (running)
    {
        const auto& b = router.checkSteps[(size_t) router.checkIndex].binding;
        lines.add ("CHECK  " + juce::String (router.checkIndex + 1) + " / " + juce::String (n) + "   on " + router.checkPort);
        lines.add ("Touch:  " + (b.label.isNotEmpty() ? b.label : b.action)
                   + (b.deck > 0 ? "  (deck " + juce::String (b.deck) + ")" : juce::String()));
        lines.add ("the chart says it sends " + b.midi.describe());
        if (router.checkMismatch)
            lines.add ("it sent " + router.heardKey.describe() + " instead. If that was the control asked for, press THIS ONE.");
        return lines;
    }
    const auto c = countSteps (router.checkSteps);
    lines.add ("CHECK done");
    lines.add (juce::String (c.ok) + " answered as the chart says, " + juce::String (c.fixed) + " fixed, "
               + juce::String (c.other) + " skipped."
               + (c.other == 0 ? "  Saved, the map counts as VERIFIED." : "  Saved, it stays a spec map until nothing is skipped."));
    if (status.isNotEmpty())
        lines.add (status);
    return lines;
}

void ControllerView::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.fillAll (p.panel.withAlpha ((juce::uint8) 0xFA));
    g.setColour (p.edge);
    g.fillRect (0, 0, 1, getHeight());

    const auto inner = getLocalBounds().reduced (16);
    g.setColour (p.text);
    g.setFont (look::signFont (9));
    g.drawText ("CONTROLLERS", inner.withHeight (juce::jmin (inner.getHeight(), 30)), juce::Justification::centredLeft);

    paintRows (g);
    if (! router.checkSteps.empty())
        paintCheck (g);
    paintHelp (g);
}

void ControllerView::paintRows (juce::Graphics& g)
{
    const auto& p = look::pal();
    if (rows.empty())
    {
        g.setColour (soft());
        g.setFont (look::font (6.5f));
        g.drawFittedText ("No controller is plugged in.\nPlug it in and press RESCAN: VARGENTO finds it by its name.",
                          portsArea, juce::Justification::topLeft, 3);
        return;
    }
    for (const auto& row : rows)
    {
        const auto map = row->map.getBounds();
        const auto check = row->check.getBounds();
        g.setColour (p.text);
        g.setFont (look::font (7));
        g.drawText (row->name, juce::Rectangle<int> (map.getX(), map.getY() - 18, portsArea.getWidth(), 16),
                    juce::Justification::centredLeft, true);
        g.setColour (row->line.startsWith ("from") ? p.deck2 : soft());
        g.setFont (look::font (6));
        g.drawText (row->line, juce::Rectangle<int> (portsArea.getX(), check.getY() + 24, portsArea.getWidth(), check.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

void ControllerView::paintCheck (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillRoundedRectangle (checkArea.toFloat(), 4.0f);

    auto box = juce::Rectangle<int> (checkArea.getX() + 12, checkArea.getY() + 10, juce::jmax (0, checkArea.getWidth() - 24),
                                     juce::jmax (0, checkArea.getHeight() - 20));
    const auto lines = checkLines();
    const bool running = ! lines[0].startsWith ("CHECK done");
    g.setColour (p.text);
    g.setFont (look::font (7.5f));
    g.drawText (lines[0], nextLine (box, 18), juce::Justification::centredLeft, true);
    if (running)
    {
        g.setColour (p.deck1);
        g.setFont (look::font (10));
        g.drawFittedText (lines[1], nextLine (box, 44), juce::Justification::centredLeft, 2);
        g.setColour (soft());
        g.setFont (look::font (6));
        g.drawText (lines[2], nextLine (box, 16), juce::Justification::centredLeft, true);
        if (lines.size() > 3)
        {
            g.setColour (p.hot);
            g.drawFittedText (lines[3], nextLine (box, 30), juce::Justification::centredLeft, 2);
        }
        return;
    }
    g.setColour (soft());
    g.setFont (look::font (6.5f));
    g.drawFittedText (lines[1], nextLine (box, 34), juce::Justification::topLeft, 2);
    if (lines.size() > 2)
    {
        g.setColour (p.deck1);
        g.drawText (lines[2], nextLine (box, 16), juce::Justification::centredLeft, true);
    }
}

void ControllerView::paintHelp (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (soft());
    g.setFont (look::font (6));
    auto area = helpArea;
    g.drawFittedText ("Every map is written from the maker's own MIDI chart, never guessed. Most makers don't publish one: "
                      "those controllers work through LEARN.",
                      nextLine (area, 30), juce::Justification::topLeft, 2);
    nextLine (area, 4);
    for (const auto& m : router.maps)
    {
        if (area.getHeight() < 14)
            break;
        const auto line = nextLine (area, 15);
        const bool charted = ! m.bindings.empty();
        g.setColour (charted ? p.text : p.quiet());
        g.drawText (m.title(), line, juce::Justification::centredLeft, true);
        const auto right = charted ? m.status.toUpperCase() + "  " + juce::String ((int) m.bindings.size())
                                   : juce::String (m.status == "hid" ? "HID - later" : "no chart - LEARN");
        g.setColour (! charted ? p.quiet() : m.status == "verified" ? p.deck1 : p.deck2);
        g.drawText (right, line, juce::Justification::centredRight, true);
    }
}

} // namespace corandel::ui
