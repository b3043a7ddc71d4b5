#include "engine/Deck.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
namespace
{
double frac (double x)
{
    return x - std::floor (x);
}

double smoothstep (double x)
{
    return x * x * (3 - 2 * x);
}
} // namespace

// One block of SYNC: the rate from the master's tempo (through the sync ramp
// after SYNC went on while heard), then in beat mode the phase correction
// returned as a relative speed change, or the alignment jump after a start.
double Deck::syncStep (int n, bool handled, const Lead& lead)
{
    if (gridBpm <= 1 || lead.bpm <= 0)
        return 0;

    double target = lead.bpm * multiple / gridBpm;
    if (rampLeft > 0)
    {
        const double x = std::clamp (1 - rampLeft / (kSyncRampSeconds * outputRate), 0.0, 1.0);
        target = rampFrom + (target - rampFrom) * smoothstep (x);
        rampLeft = std::max (rampLeft - n, 0.0);
    }
    rate = target;

    const double masterPhase = frac (multiple * lead.beats);

    // The hand just let go: keep the phase difference it left.
    if (! handled && wasHandled && lead.running && playing)
        phaseOffset = wrapped (beatPhase (position) - masterPhase);

    if (tempoOnly)
    {
        catchUp = false;
        alignPending = false;
        return 0;
    }

    if (rampLeft > 0 || ! lead.running || ! playing)
        return 0;

    const double error = wrapped (masterPhase + phaseOffset - beatPhase (position));
    if (handled)
        return 0;

    if (alignPending && envelope > 0.999)
    {
        jumpTo (position + error * (60.0 / gridBpm) * trackRate);
        alignPending = false;
        return 0;
    }

    if (catchUp)
    {
        const double c = std::clamp (2.5 * error, -0.04, 0.04);
        if (std::abs (error) < 0.003)
            catchUp = false;
        return c;
    }

    return std::clamp (0.3 * error, -0.02, 0.02);
}

} // namespace corandel
