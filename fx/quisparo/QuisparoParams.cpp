#include "fx/quisparo/QuisparoParams.h"

#include "fx/StandIn.h"

namespace tarn::quisparo
{

const ParamSpec& getParamSpec (int index)
{
    using namespace tarn::rows;
    // Every row starts empty; the rows the adapter and the knob mapping use are
    // filled here, the filter's own rows and step lanes arrive with the filter.
    static const auto table = standin::tableOf (kParamCount, {
        { kEdge, real ("edge", "EDGE", 60, 12000, 1800, "Hz") },
        { kBite, real ("bite", "BITE", 0, 1, 0.5f) },
        { kSparksOn, toggle ("sparksOn", "SPARKS", false) },
        { kSpin, real ("spin", "SPIN", 0, 1, 0.35f) },
        { kMix, real ("mix", "MIX", 0, 1, 1) },
        { kDryOn, toggle ("dryOn", "DRY", true) },
    });
    return standin::rowAt (table, index);
}

} // namespace tarn::quisparo
