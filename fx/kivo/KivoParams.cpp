#include "fx/kivo/KivoParams.h"

#include "fx/StandIn.h"

namespace tarn::kivo
{

const ParamSpec& getParamSpec (int index)
{
    using namespace tarn::rows;
    // Every row starts empty; the rows the adapter and the knob mapping use are
    // filled here, the reverb's own rows arrive with the reverb.
    static const auto table = standin::tableOf (kParamCount, {
        { kSize, real ("size", "SIZE", 0, 1, 0.5f) },
        { kDecay, real ("decay", "DECAY", 0.2f, 60, 2.8f, "s") },
        { kLightOn, toggle ("lightOn", "LIGHT", false) },
        { kLightAmount, real ("lightAmount", "LIGHT AMOUNT", 0, 1, 0.4f) },
        { kMix, real ("mix", "MIX", 0, 1, 0.3f) },
        { kDryOn, toggle ("dryOn", "DRY", true) },
    });
    return standin::rowAt (table, index);
}

} // namespace tarn::kivo
