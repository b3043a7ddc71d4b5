/*
 * Lets view tests work without a window: components are painted into images, events are built by
 * hand to be passed straight to a component, and repaint requests are logged. What a view sent to
 * the engine is read back by draining its command queue.
 */
#include "support/ViewTestSupport.h"

namespace corandel::test
{

juce::Image renderOffscreen (juce::Component& c, float scale)
{
    // At least one pixel, so a component without a size still gives a valid image.
    const int w = juce::jmax (1, juce::roundToInt ((float) c.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) c.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory().getChildFile ("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    // FileOutputStream appends to an existing file, so the old picture must go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

std::vector<Command> takeCommands (Engine& engine)
{
    std::vector<Command> out;
    // The queue is a ring, so a read may come in two blocks: three commands from slot 6 of 8 lie
    // in 6, 7 and then 0. The scope marks them as taken when it ends.
    const auto scope = engine.commandFifo.read (engine.commandFifo.getNumReady());
    for (int i = 0; i < scope.blockSize1; ++i)
        out.push_back (engine.commandBuffer[(size_t) (scope.startIndex1 + i)]);
    for (int i = 0; i < scope.blockSize2; ++i)
        out.push_back (engine.commandBuffer[(size_t) (scope.startIndex2 + i)]);
    return out;
}

juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> pos, juce::Point<float> down,
                          juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0, 0, 0, 0, &c, &c, now, down, now, 1,
                             pos != down);
}

juce::MouseWheelDetails wheel (float deltaX, float deltaY)
{
    juce::MouseWheelDetails d;
    d.deltaX = deltaX;
    d.deltaY = deltaY;
    d.isReversed = false;
    d.isSmooth = false;
    d.isInertial = false;
    return d;
}

RepaintLog& logRepaints (juce::Component& top)
{
    top.setVisible (true);
    auto* log = new RepaintLog (top);
    top.setCachedComponentImage (log);   // which repaints the whole component once
    log->clear();
    return *log;
}

bool RepaintLog::invalidate (const juce::Rectangle<int>& area)
{
    if (! area.isEmpty())
    {
        // The list merges areas while count does not: the same repaint asked twice gives one area
        // and a count of 2.
        areas.add (area);
        ++count;
    }
    // True lets JUCE carry on with the repaint as usual.
    return true;
}

} // namespace corandel::test
