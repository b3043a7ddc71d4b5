#pragma once

#include <atomic>

namespace corandel
{

// Every mixer control and the published meters, as atomics: written by the
// views, the router and the saved state, read by the audio thread per block.
// The channel and global fields are filled in with the mixer.
struct MixerParams
{
    struct Channel
    {
    };

    Channel channels[4];
};

} // namespace corandel
