#include "fx/tolveria/TolveriaParams.h"

#include <vector>

namespace tarn::tolveria
{
namespace
{
using namespace tarn::rows;

// Every row starts empty; the rows the adapter and the knob mapping use are
// filled here, the echo's own rows arrive with the echo.
std::vector<ParamSpec> buildTable()
{
    std::vector<ParamSpec> table ((size_t) kParamCount);
    table[kSync] = choice ("sync", "SYNC",
                           { "FREE", "1/64", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D",
                             "1/4T", "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 BAR", "2 BARS" },
                           8);
    table[kWalls] = real ("walls", "WALLS", 0, 1.1f, 0.38f);
    table[kWindOn] = toggle ("windOn", "WIND", true);
    table[kWindDepth] = real ("windDepth", "WIND DEPTH", 0, 1, 0.12f);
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

} // namespace tarn::tolveria
