/*
 * Turns what the driven program prints into waits. The finders ask for a layout that passes a
 * test, and a press clicks the centre of the control found in it. The state, tick and status waits
 * read the program's "timing" lines instead, counted from a line index. A wait that runs out
 * throws StepFailed, so a caller gets either what it waited for or an exception.
 */
#include "session/Dj.h"

#include <cstdio>
#include <sstream>

namespace corandel::session
{
namespace
{
// "timing <kind> <ms> <rest>": the rest, when the kind matches.
std::optional<std::string> rest (const std::string& line, const std::string& kind)
{
    // The closing blank keeps a kind from matching a longer word that begins with it.
    const std::string head = "timing " + kind + " ";
    if (line.compare (0, head.size(), head) != 0)
        return std::nullopt;
    // Skips the number: "timing state 1200 decks 10 00" gives "decks 10 00". A line that ends with
    // its number gives an empty text, which still counts as a match.
    const auto space = line.find (' ', head.size());
    return space == std::string::npos ? std::string() : line.substr (space + 1);
}
} // namespace

void Dj::step (const std::string& name)
{
    std::printf ("[session %7.1f s] %s\n", (nowMs() - program.startedMs) / 1000.0, name.c_str());
    // Flushed so that the step is in a piped log even if the run dies right after it.
    std::fflush (stdout);
}

Control Dj::find (const std::string& pathPart, const std::string& text)
{
    // Looks the control up in the very layout that ended the wait; a fresh one might have lost it
    // again.
    if (auto layout = program.waitForLayout ([&] (const Layout& l) { return l.find (pathPart, text).has_value(); },
                                             patience))
        return *layout->find (pathPart, text);
    throw StepFailed ("no control " + pathPart + " \"" + text + "\" in the window"
                      + (program.alive() ? "" : " (the program has ended)"));
}

Control Dj::findIn (const std::string& top, const std::string& pathPart, const std::string& text)
{
    auto first = [&] (const Layout& l) -> std::optional<Control> {
        // The same path part can match in several windows, so the first match whose path begins
        // with `top` is taken.
        for (const auto& c : l.all (pathPart, text))
            if (c.path.rfind (top, 0) == 0)
                return c;
        return std::nullopt;
    };
    if (auto layout = program.waitForLayout ([&] (const Layout& l) { return first (l).has_value(); }, patience))
        return *first (*layout);
    throw StepFailed ("no control " + pathPart + " \"" + text + "\" in " + top
                      + (program.alive() ? "" : " (the program has ended)"));
}

void Dj::press (const std::string& pathPart, const std::string& text)
{
    const auto c = find (pathPart, text);
    hands.click (c.centreX(), c.centreY());
}

void Dj::expectOn (const std::string& pathPart, const std::string& text, bool on)
{
    if (! program.waitForLayout (
            [&] (const Layout& l) {
                // A missing control counts as not there yet, so the time-out covers both an absent
                // control and a wrong state.
                auto c = l.find (pathPart, text);
                return c.has_value() && c->on == on;
            },
            patience))
        throw StepFailed (pathPart + " \"" + text + "\" did not turn " + (on ? "on" : "off"));
}

void Dj::expectGone (const std::string& pathPart, const std::string& text)
{
    if (! program.waitForLayout ([&] (const Layout& l) { return ! l.find (pathPart, text).has_value(); }, patience))
        throw StepFailed (pathPart + " \"" + text + "\" is still shown");
}

std::string Dj::waitState (const std::string& what, const std::function<bool (const std::string&)>& ready, double seconds)
{
    // Only the newest value counts: an older one that matched is history.
    const double until = nowMs() + 1000.0 * (seconds > 0 ? seconds : patience);
    std::string value;
    size_t seen = 0;
    for (;;)
    {
        const auto fresh = program.lines (seen);
        seen += fresh.size();
        // Later lines overwrite earlier ones, so `value` ends as the newest. The blank compared
        // after `what` stops a longer state name from matching.
        for (const auto& l : fresh)
            if (auto r = rest (l, "state"); r && r->compare (0, what.size() + 1, what + " ") == 0)
                value = r->substr (what.size() + 1);
        if (! value.empty() && ready (value))
            return value;
        if (nowMs() > until || ! program.alive())
            throw StepFailed ("the program's " + what + " never got there (last: \"" + value + "\")"
                              + (program.alive() ? "" : "; the program has ended"));
        // Any new line ends this wait, and 0.2 s ends it when the program is silent, so the
        // deadline and the program's end are still checked.
        program.waitForLine ([] (const std::string&) { return true; }, 0.2, seen);
    }
}

void Dj::waitTicks (int n)
{
    // The line count is taken anew for each tick, so ticks already printed don't count, and each
    // tick gets the full patience.
    for (int i = 0; i < n; ++i)
        if (! program.waitForLine ([] (const std::string& l) { return l.rfind ("timing tick ", 0) == 0; }, patience,
                                   program.lineCount()))
            throw StepFailed ("the program's timer stopped" + std::string (program.alive() ? "" : ": it has ended"));
}

std::string Dj::waitSaid (const std::string& part, size_t from, double seconds, double* at)
{
    const auto line = program.waitForLine (
        [&] (const std::string& l) {
            auto r = rest (l, "say");
            return r && r->find (part) != std::string::npos;
        },
        seconds > 0 ? seconds : patience, from);
    if (! line)
        throw StepFailed ("the status line never said \"" + part + "\"");
    // stod stops at the blank after the number: "timing say 5300 loaded" gives 5300.
    if (at != nullptr)
        *at = std::stod (line->substr (std::string ("timing say ").size()));
    return *rest (*line, "say");
}

} // namespace corandel::session
