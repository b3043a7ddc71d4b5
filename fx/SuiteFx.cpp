/*
 * Builds the adapter through which a slot drives one of three effect engines. The index selects an
 * engine's types, table lookup and knob mapper; the table's defaults are gathered once and stored
 * in the adapter, which starts from them again for each block before the mapper writes its rows.
 * The caller owns the result and must prepare it before processing.
 */
#include "fx/SuiteFx.h"

#include "fx/SuiteMappers.h"
#include "fx/SuiteWrapped.h"
#include "fx/kivo/KivoEngine.h"
#include "fx/quisparo/QuisparoEngine.h"
#include "fx/tolveria/TolveriaEngine.h"

namespace tarn
{
namespace
{
template <typename Engine, typename Params, typename Transport, typename SpecOf, typename Mapper>
std::unique_ptr<SuiteFx> make (SpecOf specOf, int mixRow, int dryRow, Mapper mapper)
{
    // mixRow and dryRow must be valid rows of this engine's table, because they index the
    // parameter array without a range check.
    const auto stored = suite::storedValues<Params> (specOf, mixRow, dryRow);
    return std::make_unique<suite::Wrapped<Engine, Params, Transport>> (stored, mapper);
}
} // namespace

std::unique_ptr<SuiteFx> makeSuiteFx (int index)
{
    switch (index)
    {
        case 0:
            return make<kivo::Engine, kivo::Params, kivo::Transport> (
                kivo::getParamSpec, kivo::kMix, kivo::kDryOn, kivo::mapKnob);
        case 1:
            return make<tolveria::Engine, tolveria::Params, tolveria::Transport> (
                tolveria::getParamSpec, tolveria::kMix, tolveria::kDryOn, tolveria::mapKnob);
        case 2:
            return make<quisparo::Engine, quisparo::Params, quisparo::Transport> (
                quisparo::getParamSpec, quisparo::kMix, quisparo::kDryOn, quisparo::mapKnob);
        default:
            return nullptr;
    }
}

} // namespace tarn
