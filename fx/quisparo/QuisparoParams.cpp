#include "fx/quisparo/QuisparoParams.h"

#include <vector>

namespace tarn::quisparo
{
namespace
{
using namespace tarn::rows;

// Every row starts empty; the rows the adapter and the knob mapping use are
// filled here, the filter's own rows and step lanes arrive with the filter.
std::vector<ParamSpec> buildTable()
{
    std::vector<ParamSpec> table ((size_t) kParamCount);
    table[kEdge] = real ("edge", "EDGE", 60, 12000, 1800, "Hz");
    table[kBite] = real ("bite", "BITE", 0, 1, 0.5f);
    table[kSparksOn] = toggle ("sparksOn", "SPARKS", false);
    table[kSpin] = real ("spin", "SPIN", 0, 1, 0.35f);
    table[kMix] = real ("mix", "MIX", 0, 1, 1);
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

} // namespace tarn::quisparo
