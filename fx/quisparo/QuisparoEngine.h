#pragma once

#include "fx/StandIn.h"
#include "fx/quisparo/QuisparoParams.h"

namespace tarn::quisparo
{

using Transport = standin::Transport;

// Stand-in until the SKELM engine is built: it passes the sound through.
using Engine = standin::PassThroughEngine<Params>;

} // namespace tarn::quisparo
