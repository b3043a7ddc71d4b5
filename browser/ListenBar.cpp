// The DIG browser's headphone preview: the listen bar and LISTEN / SPACE.
// The preview itself is the main window's; the browser reaches it only
// through its four callbacks, each skipped while unset.

#include "browser/LibraryView.h"

#include "look/Fonts.h"
#include "look/Palette.h"

namespace corandel::ui
{
namespace
{
juce::File pickedFileOf (const LibraryView& view)
{
    const auto* e = view.pickedEntry();
    return e != nullptr ? e->file : juce::File();
}

double positionOf (const LibraryView& view)
{
    return view.listenPosition ? view.listenPosition() : -1.0;
}

juce::File heardFileOf (const LibraryView& view)
{
    return view.listenFile ? view.listenFile() : juce::File();
}
} // namespace

void LibraryView::ListenBar::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const float W = (float) getWidth(), H = (float) getHeight();
    g.setColour (p.raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    const double pos = positionOf (*owner);
    const auto file = heardFileOf (*owner);
    const juce::Rectangle<int> line (8, 0, juce::jmax (getWidth() - 16, 0), getHeight());
    if (pos >= 0 && file != juce::File())
    {
        const auto c = p.deck2;
        const float x = (float) pos * W;
        g.setColour (c.withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (0.0f, 0.0f, std::max (x, 0.0f), H, 3.0f);
        g.setColour (c);
        g.fillRect (x - 1.0f, 0.0f, 2.0f, H);
        g.setColour (p.text);
        g.setFont (look::font (6.5f));
        g.drawText ("LISTENING  " + file.getFileNameWithoutExtension(), line, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (p.quiet());
        g.setFont (look::font (6.0f));
        g.drawText ("SPACE: LISTEN   UP / DOWN: NEXT   RETURN: LOAD", line, juce::Justification::centredLeft, true);
    }
    g.setColour (p.rule);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (W - 1.0f, 0.0f), std::max (H - 1.0f, 0.0f), 3.0f, 1.0f);
}

void LibraryView::ListenBar::mouseDown (const juce::MouseEvent& event)
{
    mouseDrag (event);
}

// While a preview plays the bar seeks in the file heard, whatever row is
// picked; otherwise it starts the picked track at the clicked place.
void LibraryView::ListenBar::mouseDrag (const juce::MouseEvent& event)
{
    const auto heard = heardFileOf (*owner);
    const bool playing = owner->listenPosition && owner->listenPosition() >= 0 && heard != juce::File();
    const auto target = playing ? heard : pickedFileOf (*owner);
    if (target == juce::File() || ! owner->onListen)
        return;
    const double width = getWidth() < 2 ? 1.0 : (double) getWidth();
    owner->onListen (target, juce::jlimit (0.0, 1.0, event.position.x / width));
}

void LibraryView::toggleListen()
{
    const auto picked = pickedFileOf (*this);
    if (positionOf (*this) >= 0)
    {
        // juce::File compares as the file system does: on Linux case matters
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
