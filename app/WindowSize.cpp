/*
 * Works out how large the main window may be on a display, and which display a point belongs to,
 * from plain rectangles alone.
 */
#include "app/WindowSize.h"

#include <algorithm>

namespace corandel
{

juce::Point<int> mainWindowSize (juce::Rectangle<int> userArea, juce::Point<int> current)
{
    if (userArea.getWidth() < 1 || userArea.getHeight() < 1)
        return current;
    // The minimum is applied last and so wins over a small display: a user area 768 high and a
    // current height of 920 give 704, then 780.
    const int width = std::max (std::min (userArea.getWidth() - 16, current.x), 1180);
    const int height = std::max (std::min (userArea.getHeight() - 64, current.y), 780);
    return { width, height };
}

int displayForPoint (const juce::Array<juce::Rectangle<int>>& totalAreas, juce::Point<int> mouse)
{
    for (int i = 0; i < totalAreas.size(); ++i)
        if (totalAreas[i].contains (mouse))
            return i;

    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < totalAreas.size(); ++i)
    {
        const double distance = totalAreas[i].getCentre().toDouble().getDistanceFrom (mouse.toDouble());
        if (best < 0 || distance <= bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace corandel
