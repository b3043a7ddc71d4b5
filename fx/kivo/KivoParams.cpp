#include "fx/kivo/KivoParams.h"

#include <vector>

namespace tarn::kivo
{
namespace
{
using namespace tarn::rows;

// Every row starts empty; the rows the adapter and the knob mapping use are
// filled here, the reverb's own rows arrive with the reverb.
std::vector<ParamSpec> buildTable()
{
    std::vector<ParamSpec> table ((size_t) kParamCount);
    table[kSize] = real ("size", "SIZE", 0, 1, 0.5f);
    table[kDecay] = real ("decay", "DECAY", 0.2f, 60, 2.8f, "s");
    table[kLightOn] = toggle ("lightOn", "LIGHT", false);
    table[kLightAmount] = real ("lightAmount", "LIGHT AMOUNT", 0, 1, 0.4f);
    table[kMix] = real ("mix", "MIX", 0, 1, 0.3f);
    table[kDryOn] = toggle ("dryOn", "DRY", true);
    return table;
}
} // namespace

const ParamSpec& getParamSpec (int index)
{
    static const std::vector<ParamSpec> table = buildTable();
    static const ParamSpec none;
    return index >= 0 && index < (int) table.size() ? table[(size_t) index] : none;
}

} // namespace tarn::kivo
