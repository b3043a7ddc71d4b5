#include "fx/tolveria/TolveriaParams.h"

#include "fx/StandIn.h"

namespace tarn::tolveria
{

const ParamSpec& getParamSpec (int index)
{
    using namespace tarn::rows;
    // Every row starts empty; the rows the adapter and the knob mapping use are
    // filled here, the echo's own rows arrive with the echo.
    static const auto table = standin::tableOf (kParamCount, {
        { kSync, choice ("sync", "SYNC",
                         { "FREE", "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                           "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 BAR", "2 BARS" },
                         8) },
        { kWalls, real ("walls", "WALLS", 0, 1.1f, 0.38f) },
        { kWindOn, toggle ("windOn", "WIND", true) },
        { kWindDepth, real ("windDepth", "WIND DEPTH", 0, 1, 0.12f) },
        { kMix, real ("mix", "MIX", 0, 1, 0.3f) },
        { kDryOn, toggle ("dryOn", "DRY", true) },
    });
    return standin::rowAt (table, index);
}

} // namespace tarn::tolveria
