#pragma once

#include "intake/Track.h"

#include <array>
#include <vector>

namespace corandel::ui
{
// Band gains (low, mid, high) that lift the loudest 3 % of each band to full
// height, within 1..6; an empty wave gives 1, 1, 1.
std::array<float, 3> waveNorms (const std::vector<WaveBin>& wave);
} // namespace corandel::ui
