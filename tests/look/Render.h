#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>

namespace corandel::look::test
{

// Draws into a cleared (fully transparent) ARGB image, so that every pixel
// that carries alpha was put there by the drawing under test.
inline juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Alpha summed over a rectangle of pixels, in whole-pixel units: the area
// the drawing covered there.
inline float coverage (const juce::Image& image, juce::Rectangle<int> area)
{
    float sum = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

inline float coverage (const juce::Image& image) { return coverage (image, image.getBounds()); }

// Largest difference of the red, green and blue channels (opaque colours).
inline int distance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

// build/pictures beside the test binary: pictures for a person to look at.
inline juce::File picturesFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                      .getParentDirectory().getChildFile ("pictures");
    folder.createDirectory();
    return folder;
}

} // namespace corandel::look::test
