#pragma once

#include "fx/StandIn.h"
#include "fx/kivo/KivoParams.h"

namespace tarn::kivo
{

using Transport = standin::Transport;

// Stand-in until the KIVO engine is built: it passes the sound through.
using Engine = standin::PassThroughEngine<Params>;

} // namespace tarn::kivo
