#pragma once

#include "fx/StandIn.h"
#include "fx/tolveria/TolveriaParams.h"

namespace tarn::tolveria
{

using Transport = standin::Transport;

// Stand-in until the TOLVERIA engine is built: it passes the sound through.
using Engine = standin::PassThroughEngine<Params>;

} // namespace tarn::tolveria
