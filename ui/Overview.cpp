/*
 * Draws the whole-track strip and turns clicks, drags and the wheel into deck commands. refresh
 * picks up a new track and compares a signature of everything visible, so paint runs only when a
 * pixel or colour would differ. paint lays the cached waveform image down first and draws shade,
 * markers and playhead over it. The mouse methods share the seeking flag, which decides whether a
 * gesture may move the deck, and send commands rather than touching the position themselves.
 */
#include "ui/Overview.h"

#include "look/Palette.h"
#include "ui/WaveLook.h"

#include <algorithm>
#include <cmath>

namespace corandel::ui
{
Overview::Overview (Engine& e, int d) : engine (&e), deck (d)
{
    setOpaque (true);
    setTooltip ("the whole track. Click to go there, drag to scrub, the wheel scrolls. While it plays a plain click "
                "does nothing (no accidents): drag, or SHIFT-click.");
}

const DeckStatus& Overview::status() const
{
    return statusOf (*engine, deck);
}

void Overview::refresh()
{
    // The version is read before the track is fetched: if it moves in between, the next refresh
    // sees a difference and fetches again.
    const int version = status().gridVersion.load();
    if (version != seenVersion)
    {
        seenVersion = version;
        track = engine->trackOf (deck);
        rebuild();
    }
    if (drawn.moved (signature()))
        repaint();
}

Overview::Signature Overview::signature() const
{
    const auto& s = status();
    const int w = getWidth();
    const double length = s.length.load(), position = s.position.load();
    const bool shown = track != nullptr && length > 0;
    const auto at = [&] (double time) { return shown ? pixelKey (time / length * w) : 0; };
    // markers are drawn at whole pixels cut from their times: their times themselves count
    Signature v { pointerKey (track.get()), shown, w, getHeight(), look::skinGeneration(), at (position),
                  exactKey (s.cue.load()),
                  colourKey (shown ? playheadColour (length, position, s.audible.load(), juce::Time::getMillisecondCounter())
                                   : juce::Colour()),
                  seenVersion, exactKey (length) };
    // The ten entries above fill slots 0 to 9 and the hot cues take 10 to 17, which makes up the
    // 18 of Signature. A new entry must move this offset and the size in the header.
    for (size_t i = 0; i < 8; ++i)
        v[10 + i] = exactKey (s.hot[i].load());
    return v;
}

void Overview::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const auto& s = status();
    const int w = getWidth(), h = getHeight();
    g.fillAll (p.background);

    // A resize or a skin change is caught here, not in refresh, so the image fits the strip before
    // it is drawn at 0, 0.
    if (image.isNull() || image.getWidth() != std::max (w, 1) || image.getHeight() != std::max (h, 1)
        || seenSkin != look::skinGeneration())
    {
        seenSkin = look::skinGeneration();
        rebuild();
    }

    const double length = s.length.load();
    if (track != nullptr && length > 0)
    {
        g.setOpacity (1.0f);
        g.drawImageAt (image, 0, 0);
        const double position = s.position.load();
        const auto px = (float) (position / length * w);
        // The shade covers only what is already drawn, so the markers that follow keep their full
        // colour over the played part.
        g.setColour (p.background.withAlpha ((juce::uint8) 0xA8));
        g.fillRect (juce::Rectangle<float> (0, 0, px, (float) h));

        g.setColour (look::deckColour (deck).brighter (0.3f));
        for (int i = 0; i < 8; ++i)
            if (const double hot = s.hot[i].load(); hot >= 0)
                g.fillRect ((int) (hot / length * w), 0, 1, h);
        g.setColour (p.hot);
        g.fillRect ((int) (s.cue.load() / length * w), 0, 1, h);

        g.setColour (playheadColour (length, position, s.audible.load(), juce::Time::getMillisecondCounter()));
        g.fillRect (juce::Rectangle<float> (px - 1, 0, 2, (float) h));
    }

    g.setColour (p.rule);
    g.drawRect (getLocalBounds(), 1);
}

// With length 200 and position 175 there are 25 s left: at 800 ms the count 800 / 400 is 2, even,
// so hot; at 1200 ms it is 3, so text.
juce::Colour Overview::playheadColour (double length, double position, bool audible, juce::uint32 ms)
{
    const auto& p = look::pal();
    const bool blinking = length - position < 30 && audible;
    return blinking && (ms / 400) % 2 == 0 ? p.hot : p.text;
}

// Pixel 150 of a 600 wide strip sends 0.25. Drags past either end are held at 0 or 1, and the
// width of at least 1 prevents a division by zero.
void Overview::seekTo (int x)
{
    const double fraction = std::clamp ((double) x / std::max (getWidth(), 1), 0.0, 1.0);
    sendTo (*engine, deck, Cmd::seekFraction, fraction);
}

void Overview::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    // A plain click on a deck that is heard would be an accident on stage.
    seeking = ! status().audible.load() || e.mods.isShiftDown();
    if (seeking)
        seekTo (e.x);
}

void Overview::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed)
        return;
    // Once the drag has gone 3 pixels, seeking stays on until release, so the hand can come back
    // to where it started and still scrub.
    if (! seeking && e.getDistanceFromDragStart() >= kDragPixels)
        seeking = true;
    if (seeking)
        seekTo (e.x);
}

void Overview::mouseUp (const juce::MouseEvent&)
{
    seeking = false;
}

void Overview::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const double length = status().length.load();
    // Written as a negation so that a length that is not a number is turned away along with zero.
    if (! (length > 0))
        return;
    // The waves read the wheel the other way round: here down and right move on.
    const double d = -wheelDelta (wheel);
    sendTo (*engine, deck, Cmd::jogSearch, length * d * 0.04 / 0.08);
}
} // namespace corandel::ui
