#pragma once

#include <string>
#include <sys/types.h>

namespace corandel::session
{
// A PulseAudio server of the test's own: a 48 kHz null sink that plays in
// real time, reached over a socket in a runtime folder nobody else uses.
// ALSA's PulseAudio plugin takes a program's "default" device to it when
// PULSE_SERVER names that socket. Stopped by its pid when this goes.
class PrivatePulse
{
public:
    explicit PrivatePulse (const std::string& folder);
    ~PrivatePulse();

    bool running() const { return pid > 0 && error.empty(); }
    // For the program's environment: "unix:<folder>/native".
    std::string server() const;
    std::string error;

private:
    std::string folder;
    pid_t pid = -1;
};

} // namespace corandel::session
