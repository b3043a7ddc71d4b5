/*
 * Finds how far each band of a waveform can be stretched, from a histogram of its levels that is
 * walked down from the top.
 */
#include "ui/WaveNorms.h"

#include <algorithm>

namespace corandel::ui
{
namespace
{
    template <typename Band>
    float bandGain (const std::vector<WaveBin>& wave, Band band)
    {
        int counts[256] = {};
        for (const auto& bin : wave)
            ++counts[band (bin)];

        // With 1000 bins up to 30 may lie above p: the 31st loudest sets it, and p = 100 gives 255
        // / 100 = 2.55.
        const auto allowed = (long long) (0.03 * (double) wave.size());
        long long sum = 0;
        int p = 0;
        for (int v = 255; v >= 1; --v)
        {
            sum += counts[v];
            if (sum > allowed)
            {
                p = v;
                break;
            }
        }
        // Level 0 is not walked, so a near-silent band leaves p at 0, which must not reach the
        // division.
        if (p < 2)
            return 6.0f;
        return std::clamp (255.0f / (float) p, 1.0f, 6.0f);
    }
} // namespace

std::array<float, 3> waveNorms (const std::vector<WaveBin>& wave)
{
    if (wave.empty())
        return { 1.0f, 1.0f, 1.0f };
    return { bandGain (wave, [] (const WaveBin& b) { return b.low; }),
             bandGain (wave, [] (const WaveBin& b) { return b.mid; }),
             bandGain (wave, [] (const WaveBin& b) { return b.high; }) };
}
} // namespace corandel::ui
