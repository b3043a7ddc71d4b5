#pragma once

#include "session/Hands.h"
#include "session/RunningProgram.h"

#include <stdexcept>
#include <string>

namespace corandel::session
{
// A step of the session that could not be made; its text says which.
struct StepFailed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The DJ at the program: finds controls in the window's printed layout and
// waits for the program's printed states, by events with generous time-outs
// (a sanitized build is many times slower), never by fixed sleeps alone.
class Dj
{
public:
    Dj (RunningProgram& program, Hands& hands, double patience) : program (program), hands (hands), patience (patience) {}

    // The control, once the layout shows it; throws after the patience.
    Control find (const std::string& pathPart, const std::string& text = {});
    // The same, in the window whose path begins with `top` ("DigWindow").
    Control findIn (const std::string& top, const std::string& pathPart, const std::string& text = {});
    void press (const std::string& pathPart, const std::string& text = {});
    void key (const std::string& keysym, const std::string& modifiers = {}) { hands.key (keysym, modifiers); }
    // Waits until a control's toggle state is `on`.
    void expectOn (const std::string& pathPart, const std::string& text, bool on);
    // Waits for a layout without the control (a closed window or panel).
    void expectGone (const std::string& pathPart, const std::string& text = {});
    // The value of the newest "timing state <what>" line, once `ready`
    // accepts it; throws after the patience.
    std::string waitState (const std::string& what, const std::function<bool (const std::string&)>& ready,
                           double seconds = 0);
    // The first status-line text that contains `part`, said after line
    // `from`; `at` gets the program's clock when it was said (ms).
    std::string waitSaid (const std::string& part, size_t from, double seconds = 0, double* at = nullptr);
    // Waits for `n` more ticks of the program's main timer: time on its
    // own clock, which a slow build stretches with it.
    void waitTicks (int n);
    // Prints the step with the seconds since the program started, so that
    // a failure's log shows where the time went.
    void step (const std::string& name);
    RunningProgram& program;
    Hands& hands;
    const double patience;
};

} // namespace corandel::session
