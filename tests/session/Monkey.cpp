// The monkey: the program (built with the sanitizers by `make monkey`) on a
// private PulseAudio null sink, driven for a given time with random clicks,
// drags, wheel turns and keys inside its window. The seed is printed first so
// that a failure replays; it stops at the first sanitizer report, crash, or
// main-thread stall over 2 s.
//   corandel_monkey <minutes> [seed]

#include "session/Dj.h"
#include "session/MusicFolder.h"
#include "session/PrivatePulse.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <random>
#include <sstream>

using namespace corandel::session;

namespace
{
constexpr double kStallMs = 2000.0;

const char* const kKeys[] = { "Down", "Up", "Left", "Right", "Escape", "Return", "space", "z", "a", "Tab" };
// Three of the eight entries are empty, so three keys in eight are pressed plain on average.
const char* const kModifiers[] = { "", "", "", "shift", "ctrl", "alt", "shift+alt", "ctrl+shift" };

// Returns up to 4000 characters from a sanitizer's mark, or an empty text when there is none. The
// marks are tried in this order, so an AddressSanitizer error wins over a "runtime error:" printed
// before it.
std::string faultIn (const juce::File& stderrFile)
{
    const auto text = stderrFile.loadFileAsString();
    for (const char* mark : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" })
        if (text.contains (mark))
            return text.fromFirstOccurrenceOf (mark, true, false).substring (0, 4000).toStdString();
    return {};
}

// The newest tick gap over the stall limit, or the time since the last tick.
double stalledFor (RunningProgram& program, size_t& seen, double& lastTickAt)
{
    double worst = 0;
    // The caller keeps `seen`, so each printed line is judged once.
    const auto fresh = program.lines (seen);
    seen += fresh.size();
    for (const auto& l : fresh)
        if (l.rfind ("timing tick ", 0) == 0)
        {
            // 12 is the length of "timing tick "; after it come the tick's time and its gap, so
            // "timing tick 90500 16.7" gives a gap of 16.7 ms.
            std::istringstream in (l.substr (12));
            double t = 0, gap = 0;
            in >> t >> gap;
            worst = std::max (worst, gap);
            // Taken from this process's clock, not from the time in the line, because it is
            // compared with nowMs() below.
            lastTickAt = nowMs();
        }
    // The gap shows a stall that has ended; the time since the last tick shows one still going on,
    // which prints nothing.
    return std::max (worst, nowMs() - lastTickAt);
}
} // namespace

int main (int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof (argv[1]) : 30.0;
    const unsigned seed = argc > 2 ? (unsigned) std::stoul (argv[2]) : std::random_device {}();
    std::printf ("monkey seed %u, %.1f minutes\n", seed, minutes);
    std::fflush (stdout);
    // One generator feeds all the choices below, so an added, dropped or reordered draw changes
    // every action after it for the same seed.
    std::mt19937 random (seed);

    const juce::File runs (CORANDEL_SESSION_RUNS);
    runs.createDirectory();
    std::string pattern = runs.getChildFile ("monkey-XXXXXX").getFullPathName().toStdString();
    // mkdtemp writes the unique name over the X's in place, so `pattern` has to be a writable
    // string.
    const juce::File root (::mkdtemp (pattern.data()));
    const auto home = root.getChildFile ("home"), music = home.getChildFile ("Music");
    // An empty text means the folder was made; otherwise it says what went wrong.
    if (const auto made = MusicFolder::linked (music.getFullPathName().toStdString(),
                                               runs.getChildFile ("music").getFullPathName().toStdString());
        ! made.empty())
    {
        std::fprintf (stderr, "monkey: %s\n", made.c_str());
        return 1;
    }
    // Declared before the program, which needs its server address and, being destroyed in reverse
    // order, goes first.
    PrivatePulse pulse (root.getChildFile ("pulse").getFullPathName().toStdString());
    Hands hands;
    if (! pulse.running() || ! hands.ready())
    {
        std::fprintf (stderr, "monkey: %s\n", pulse.running() ? "no X display" : pulse.error.c_str());
        return 1;
    }
    // The program's stderr goes to a file so that faultIn can read it while the program runs.
    const auto stderrFile = root.getChildFile ("stderr.txt");
    RunningProgram program (CORANDEL_PROGRAM, {},
                            { { "HOME", home.getFullPathName().toStdString() },
                              { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toStdString() },
                              { "XDG_MUSIC_DIR", music.getFullPathName().toStdString() },
                              { "PULSE_SERVER", pulse.server() },
                              { "CORANDEL_TIMING", "1" },
                              { "CORANDEL_LAYOUT", "1" } },
                            stderrFile.getFullPathName().toStdString(),
                            root.getChildFile ("stdout.txt").getFullPathName().toStdString());
    Dj dj (program, hands, 600.0);
    Control window;
    try
    {
        // The bounds are read once, here, and every later action aims by them.
        window = dj.find ("Window.0");
    }
    catch (const StepFailed& failed)
    {
        std::printf ("monkey: %s\n%s\nkept: %s\n", failed.what(), faultIn (stderrFile).c_str(), root.getFullPathName().toRawUTF8());
        return 1;
    }

    const double until = nowMs() + minutes * 60000.0;
    long actions = 0;
    size_t seen = 0;
    double lastTickAt = nowMs();
    std::string finding;
    // With a margin of 2, a window at x 100 that is 800 wide gives x from 102 to 897.
    auto inside = [&] (int margin) {
        std::uniform_int_distribution<int> x (window.x + margin, window.x + window.w - 1 - margin),
            y (window.y + margin, window.y + window.h - 1 - margin);
        return std::pair<int, int> { x (random), y (random) };
    };
    // The first few seconds of a start are not stalls.
    program.waitForLine ([] (const std::string& l) { return l.rfind ("timing tick", 0) == 0; }, 300.0);
    while (nowMs() < until)
    {
        // Out of 100: 0 to 39 is a left click, 40 to 44 a right click, 45 to 64 a drag, 65 to 74 a
        // wheel turn, and 75 to 99 a key.
        const int kind = std::uniform_int_distribution<int> (0, 99) (random);
        const auto [x, y] = inside (2);
        if (kind < 45)
            hands.click (x, y, kind < 40 ? 1 : 3);
        else if (kind < 65)
        {
            // The drag ends inside the window too, so the button is not released over something
            // else on the display.
            const auto [tx, ty] = inside (2);
            hands.drag (x, y, tx, ty, 6);
        }
        else if (kind < 75)
            hands.wheel (x, y, std::uniform_int_distribution<int> (-3, 3) (random));
        else
            hands.key (kKeys[random() % std::size (kKeys)], kModifiers[random() % std::size (kModifiers)]);
        ++actions;

        // The end of the program is tested before a stall, since a dead program stops ticking as
        // well and would be reported as stalled.
        if (! program.alive())
            finding = "the program ended (exit " + std::to_string (program.exitCode()) + ")";
        else if (const double stall = stalledFor (program, seen, lastTickAt); stall > kStallMs)
            finding = "the main thread stalled " + std::to_string ((int) stall) + " ms";
        // Read after every action, as an undefined-behaviour report need not end the program; it
        // is appended, so an exit code and its report appear together.
        if (const auto report = faultIn (stderrFile); ! report.empty())
            finding += (finding.empty() ? "" : "; ") + report;
        if (! finding.empty())
            break;
        if (actions % 500 == 0)
        {
            std::printf ("monkey: %ld actions\n", actions);
            std::fflush (stdout);
        }
    }
    std::printf ("monkey seed %u: %ld actions, %s\n", seed, actions, finding.empty() ? "no finding" : finding.c_str());
    if (finding.empty())
    {
        // A clean run still has to end well on SIGTERM: a leak report, for one, comes only at
        // exit. The run's folder is deleted only when the exit code is 0.
        const int code = program.terminate (300.0);
        if (code != 0)
            std::printf ("monkey: SIGTERM ended the program with %d\n%s\n", code, faultIn (stderrFile).c_str());
        else
            root.deleteRecursively();
        return code == 0 ? 0 : 1;
    }
    std::printf ("kept: %s\n", root.getFullPathName().toRawUTF8());
    return 1;
}
