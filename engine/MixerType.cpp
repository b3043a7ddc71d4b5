/*
 * Turns a model number into its label: 7 reads TUBO, -1 CLASSIC.
 */
#include "engine/MixerParams.h"

#include <algorithm>

namespace corandel
{
const char* mixerTypeName (int type)
{
    static const char* const names[] = { "CLASSIC", "ROTARY", "TUBO" };
    return names[std::clamp (type, 0, 2)];
}
} // namespace corandel
