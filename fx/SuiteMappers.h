#pragma once

#include "fx/kivo/KivoParams.h"
#include "fx/quisparo/QuisparoParams.h"
#include "fx/tolveria/TolveriaParams.h"

namespace tarn
{

// The mixer's knob mapping inside each suite engine: once per 32-sample block
// it turns the slot's three controls into four rows of the engine's live
// parameter array; every other row keeps its stored value. They only read the
// finished parameter tables, so they are safe on the audio thread.
namespace kivo
{
void mapKnob (Params& live, float controlA, float controlB, float controlC);
}
namespace tolveria
{
void mapKnob (Params& live, float controlA, float controlB, float controlC);
}
namespace quisparo
{
void mapKnob (Params& live, float controlA, float controlB, float controlC);
}

namespace knob
{
// min + (max - min) x clamp(x, 0, 1); whole numbers for rows that are not real.
float rangeValue (const ParamSpec& row, float x);
// 1 when controlC is above 0.02, else 0.
float switchValue (float controlC);
} // namespace knob

} // namespace tarn
