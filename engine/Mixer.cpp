#include "engine/Mixer.h"

namespace corandel
{

Mixer::Mixer (MixerParams* p) : params (p) {}

void Mixer::Strip::prepare (double, int) {}

void Mixer::processStrip (int, float*, float*, int) {}

void Mixer::prepareMaster (double, int) {}

} // namespace corandel
