/*
 * Takes the window's state to layoutMain(), hands the resulting rectangles to the child
 * components, and keeps the rest as members for painting and mouse hits. Dragging the lane
 * splitter or double-clicking it changes the height behind currentLaneHeight(), then runs
 * resized() again so that everything below follows. The new height reaches the settings when the
 * gesture ends, not on each drag step.
 */
#include "window/LearnOverlay.h"

namespace corandel
{

void MainComponent::resized()
{
    MainLayoutInput in;
    in.width = getWidth();
    in.height = getHeight();
    in.deckCount = deckCount;
    in.sideBrowsers = sideBrowsers;
    in.controllersShown = controllersShown;
    in.laneHeight = currentLaneHeight();
    in.statusMinimum = kStatusMinimum;
    const auto layout = layoutMain (in);

    wordmarkArea = layout.wordmark;
    statusArea = layout.status;
    midiLampArea = layout.midiLamp;
    masterArea = layout.master;
    laneSplitter = layout.laneSplitter;
    thanksButton.setBounds (layout.thanksButton);
    audioButton.setBounds (layout.audioButton);
    controllersButton.setBounds (layout.controllersButton);
    recButton.setBounds (layout.recButton);
    fourDecksButton.setBounds (layout.fourDecksButton);
    twoDecksButton.setBounds (layout.twoDecksButton);
    sideBrowsersButton.setBounds (layout.sideBrowsersButton);
    digButton.setBounds (layout.digButton);
    skinButton.setBounds (layout.skinButton);

    if (controllersShown)
        controllers.setBounds (layout.controllers);
    browser.setBounds (layout.browser);
    if (sideBrowsers)
        rightBrowser.setBounds (layout.rightBrowser);
    mixer.setBounds (layout.mixer);
    for (int i = 0; i < 4; ++i)
    {
        if (i < deckCount)
            waves[(size_t) i]->setBounds (layout.lanes[(size_t) i]);
        auto& deck = *decks[(size_t) i];
        // JUCE calls a component's resized() from setBounds() only when its size changes. A switch
        // of compact alone would leave the old inner arrangement, so the deck is laid out again by
        // hand.
        if (deck.compact != layout.compact)
        {
            deck.compact = layout.compact;
            deck.resized();
            deck.repaint();
        }
        if (layout.deckPlaced[(size_t) i])
            deck.setBounds (layout.decks[(size_t) i]);
    }
    if (learnOverlay->isVisible())
        learnOverlay->setBounds (getLocalBounds());
    if (thanks.isVisible())
        thanks.setBounds (getLocalBounds());
}

void MainComponent::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (laneSplitter.contains (e.getPosition()) ? juce::MouseCursor::UpDownResizeCursor
                                                             : juce::MouseCursor::NormalCursor);
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    // A start height of 0 marks a press off the splitter; mouseDrag() and mouseUp() both test for
    // it.
    laneDragStart = laneSplitter.contains (e.getPosition()) ? currentLaneHeight() : 0;
}

// With four decks a 40 px drag adds 10 px to each lane. The distance is counted from the press, so
// the remainder lost in the division doesn't build up from step to step.
void MainComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (laneDragStart <= 0)
        return;
    // Each lane moves by its share, which keeps the splitter under the mouse.
    currentLaneHeight() = juce::jlimit (28, laneHeightLimit(), laneDragStart + e.getDistanceFromDragStartY() / deckCount);
    resized();
    repaint();
}

void MainComponent::mouseUp (const juce::MouseEvent& e)
{
    if (laneDragStart > 0)
    {
        laneDragStart = 0;
        writeLaneHeights();
    }
    else if (masterArea.contains (e.getPosition()))
    {
        showMasterMenu();
    }
}

void MainComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! laneSplitter.contains (e.getPosition()))
        return;
    auto& lane = currentLaneHeight();
    // The thresholds lie midway between the two heights: 83 between 56 and 110, 112 between 64 and
    // 160. The lane thus jumps to the preset farther away.
    if (deckCount == 4)
        lane = lane < 83 ? 110 : 56;
    else
        lane = lane < 112 ? 160 : 64;
    resized();
    repaint();
    writeLaneHeights();
}

void MainComponent::writeLaneHeights()
{
    settings.setValue ("laneH2", laneHeights[0]);
    settings.setValue ("laneH4", laneHeights[1]);
}

} // namespace corandel
