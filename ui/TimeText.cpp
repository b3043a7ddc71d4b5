#include "ui/TimeText.h"

#include <cmath>

namespace corandel::ui
{
juce::String timeText (double seconds, bool tenths)
{
    // Counted in whole tenths of the absolute time: splitting minutes off a
    // double first leaves 62.3 s as 2.29999.. and would show "1:02.2". The
    // nudge is far below a tenth and far above the rounding of any time.
    const double a = std::abs (seconds);
    const auto count = (juce::int64) std::floor (a * 10.0 + 1e-6);

    const auto minutes = count / 600;
    const auto secs = (count / 10) % 60;

    juce::String text;
    if (seconds < 0)
        text << "-";
    text << juce::String (minutes) << ":" << juce::String (secs).paddedLeft ('0', 2);
    if (tenths)
        text << "." << juce::String (count % 10);
    return text;
}
} // namespace corandel::ui
