#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corandel::ui
{
// What a view (or one area of it) drew last, as whole numbers: positions to
// the pixel, texts by hash, flags as 0 or 1, skins by index and generation.
// A refresh builds the list it would draw now and repaints only when moved()
// says the list differs, so a still screen costs nothing.
template <size_t N>
class Drawn
{
public:
    using Values = std::array<std::int64_t, N>;

    // Keeps now; true when it differs from the last list (or there was none).
    bool moved (const Values& now)
    {
        if (known && now == last)
            return false;
        last = now;
        known = true;
        return true;
    }

    void forget() { known = false; }

private:
    Values last {};
    bool known = false;
};

// A position in pixels, rounded; a position that is not a number has its own value.
inline std::int64_t pixelKey (double x)
{
    return std::isfinite (x) ? (std::int64_t) std::llround (std::clamp (x, -1.0e15, 1.0e15))
                             : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t textKey (const juce::String& s) { return s.hash(); }
inline std::int64_t exactKey (double x) { return std::bit_cast<std::int64_t> (x); }
inline std::int64_t colourKey (juce::Colour c) { return (std::int64_t) c.getARGB(); }
inline std::int64_t pointerKey (const void* p) { return (std::int64_t) reinterpret_cast<std::uintptr_t> (p); }
} // namespace corandel::ui
