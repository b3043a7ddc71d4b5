/*
 * Prints live timing lines to standard output when CORANDEL_TIMING is exactly "1". The switch and
 * the zero point of the clock are set during static initialisation, so later changes to the
 * variable have no effect. Frames are timed through the look and feel from makeLookAndFeel(),
 * whose graphics contexts print when they are destroyed; ticks, states and status texts arrive by
 * direct calls that return at once when timing is off. The last tick and the last states are kept
 * without a lock, so tick() and state() each need their callers on one thread.
 */
#include "window/TimingLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace corandel::timing
{
namespace
{
const bool kWanted = [] {
    const char* value = std::getenv ("CORANDEL_TIMING");
    return value != nullptr && std::strcmp (value, "1") == 0;
}();

const double kStart = juce::Time::getMillisecondCounterHiRes();

// Takes the absolute time and prints it relative to kStart. A negative extra leaves out the last
// field, as tick() does with -1.
void print (const char* kind, double now, double ms, long long extra)
{
    // One write per line, flushed: the reader follows the program live.
    char line[96];
    const int n = extra < 0 ? std::snprintf (line, sizeof (line), "timing %s %.1f %.3f\n", kind, now - kStart, ms)
                            : std::snprintf (line, sizeof (line), "timing %s %.1f %.3f %lld\n", kind, now - kStart, ms, extra);
    std::fwrite (line, 1, (size_t) n, stdout);
    std::fflush (stdout);
}

// The software renderer a peer paints one frame into; its life is the frame.
class TimedRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    TimedRenderer (const juce::Image& image, juce::Point<int> origin, const juce::RectangleList<int>& clip)
        : juce::LowLevelGraphicsSoftwareRenderer (image, origin, clip),
          pixels (area (clip)),
          started (juce::Time::getMillisecondCounterHiRes())
    {
    }

    ~TimedRenderer() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        print ("paint", now, now - started, pixels);
    }

private:
    static long long area (const juce::RectangleList<int>& clip)
    {
        long long sum = 0;
        // The width is widened before the multiplication, so a large area cannot overflow int.
        // Rectangles of 100x20 and 10x10 give 2100.
        for (const auto& r : clip)
            sum += (long long) r.getWidth() * r.getHeight();
        return sum;
    }

    const long long pixels;
    // Declared last and so initialised last: the base renderer's set-up and the pixel count are
    // not part of the measured time.
    const double started;
};

class TimedLookAndFeel : public look::LookAndFeel
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                          const juce::RectangleList<int>& clip) override
    {
        return std::make_unique<TimedRenderer> (image, origin, clip);
    }
};

void line (const char* kind, const juce::String& text)
{
    const auto now = juce::Time::getMillisecondCounterHiRes() - kStart;
    // Each line break character becomes one space, so that a text with several lines still prints
    // as a single line.
    const auto out = "timing " + juce::String (kind) + " " + juce::String (now, 1) + " "
                     + text.replaceCharacters ("\r\n", "  ") + "\n";
    std::fwrite (out.toRawUTF8(), 1, out.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);
}

// Zero means no tick yet; the first tick then reports a gap of 0 instead of the whole time since
// the counter began.
double lastTick = 0.0;
} // namespace

bool wanted()
{
    return kWanted;
}

void tick()
{
    if (! kWanted)
        return;
    const double now = juce::Time::getMillisecondCounterHiRes();
    print ("tick", now, lastTick > 0.0 ? now - lastTick : 0.0, -1);
    lastTick = now;
}

void state (const char* what, const juce::String& value)
{
    if (! kWanted)
        return;
    static std::map<juce::String, juce::String> last;
    auto& seen = last[what];
    // A name seen for the first time starts with an empty entry, so equality alone would swallow a
    // first empty value. Empty values are therefore printed at every call.
    if (seen == value && value.isNotEmpty())
        return;
    seen = value;
    line ("state", juce::String (what) + " " + value);
}

void said (const juce::String& text)
{
    if (! kWanted)
        return;
    line ("say", text);
}

std::unique_ptr<look::LookAndFeel> makeLookAndFeel()
{
    if (kWanted)
        return std::make_unique<TimedLookAndFeel>();
    return std::make_unique<look::LookAndFeel>();
}

} // namespace corandel::timing
