/*
 * Translates a slot's three controls into values for an engine's live parameters. Each mapper
 * takes a row's range from its engine's table, scales a control into it and writes the result; the
 * third control both switches a section on and sets its depth. Nothing is kept between calls.
 */
#include "fx/SuiteMappers.h"

#include <algorithm>
#include <cmath>

namespace tarn
{
namespace knob
{
float rangeValue (const ParamSpec& row, float x)
{
    const float t = x > 0.0f ? std::min (x, 1.0f) : 0.0f; // NaN counts as 0
    const float value = row.min + (row.max - row.min) * t;
    // On a whole-number row from 0 to 4, x = 0.6 gives 2.4, which is rounded to 2.
    return row.kind == ParamSpec::kReal ? value : std::round (value);
}

float switchValue (float controlC)
{
    return controlC > 0.02f ? 1.0f : 0.0f;
}
} // namespace knob

namespace
{
// Nearest integer with ties to even, independent of the FPU rounding mode.
double roundHalfEven (double x)
{
    const double lower = std::floor (x);
    const double rest = x - lower;
    if (rest > 0.5)
        return lower + 1;
    if (rest < 0.5)
        return lower;
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1;
}
} // namespace

namespace kivo
{
void mapKnob (Params& live, float controlA, float controlB, float controlC)
{
    live[kSize] = knob::rangeValue (getParamSpec (kSize), controlA);
    // The decay follows the square of controlB and never reaches the row's minimum: 0 gives 5% of
    // the range, 0.5 gives 20% and 1 gives 65%.
    live[kDecay] = knob::rangeValue (getParamSpec (kDecay), 0.6f * controlB * controlB + 0.05f);
    live[kLightOn] = knob::switchValue (controlC);
    live[kLightAmount] = knob::rangeValue (getParamSpec (kLightAmount), controlC);
}
} // namespace kivo

namespace tolveria
{
void mapKnob (Params& live, float controlA, float controlB, float controlC)
{
    // a synced length: the first choice (free time) is never picked
    const int count = getParamSpec (kSync).choices.size();
    const int n = count < 3 ? 2 : count;
    const double a = controlA > 0.0f ? (double) controlA : 0.0; // NaN counts as 0
    const double k = roundHalfEven (a * (n - 2));
    // With 7 choices, controlA = 0.5 gives 2.5, rounded to 2, so choice 3; 1 gives choice 6, the
    // last.
    live[kSync] = k < 0 ? 1.0f : (float) std::min (k + 1, (double) (n - 1));

    live[kWalls] = knob::rangeValue (getParamSpec (kWalls), 0.95f * controlB);
    live[kWindOn] = knob::switchValue (controlC);
    live[kWindDepth] = knob::rangeValue (getParamSpec (kWindDepth), controlC);
}
} // namespace tolveria

namespace quisparo
{
void mapKnob (Params& live, float controlA, float controlB, float controlC)
{
    live[kEdge] = knob::rangeValue (getParamSpec (kEdge), controlA);
    live[kBite] = knob::rangeValue (getParamSpec (kBite), controlB);
    live[kSparksOn] = knob::switchValue (controlC);
    live[kSpin] = knob::rangeValue (getParamSpec (kSpin), controlC);
}
} // namespace quisparo

} // namespace tarn
