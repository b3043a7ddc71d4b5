// What the running program costs: the built program on a private PulseAudio
// null sink under the caller's X display, driven through XTest as the session
// test drives it. Prints per-thread CPU (% of one core) for each case, the
// main timer's ticks per second, paint-time percentiles, and the time from
// launch to a shown, idle window, each against its budget.
//   corandel_live [seconds per case]      (run it through scripts/live_bench.sh)

#include "session/Moves.h"
#include "session/MusicFolder.h"
#include "session/PrivatePulse.h"
#include "session/ScreenRate.h"
#include "session/ThreadClock.h"

#include <juce_core/juce_core.h>


#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace corandel::session;

namespace
{
constexpr double kPatience = 300.0;

struct Place
{
    juce::File root, home, music;
};

Place makePlace (const juce::File& under, const char* name)
{
    Place p;
    p.root = under.getChildFile (name);
    p.home = p.root.getChildFile ("home");
    p.music = p.home.getChildFile ("Music");
    p.music.createDirectory();
    return p;
}

std::unique_ptr<RunningProgram> launch (const Place& p, const PrivatePulse& pulse, bool layout = true)
{
    std::map<std::string, std::string> env { { "HOME", p.home.getFullPathName().toStdString() },
                                             { "XDG_CONFIG_HOME", p.home.getChildFile (".config").getFullPathName().toStdString() },
                                             { "XDG_MUSIC_DIR", p.music.getFullPathName().toStdString() },
                                             { "PULSE_SERVER", pulse.server() },
                                             { "CORANDEL_TIMING", "1" },
                                             { "CORANDEL_LAYOUT", layout ? "1" : "0" } };
    return std::make_unique<RunningProgram> (CORANDEL_PROGRAM, std::vector<std::string> {}, env,
                                             p.root.getChildFile ("stderr.txt").getFullPathName().toStdString(),
                                             p.root.getChildFile ("stdout.txt").getFullPathName().toStdString());
}

double percentile (std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[std::min (v.size() - 1, (size_t) (q * (double) (v.size() - 1) + 0.5))];
}

// One case: `seconds` of the program left alone, then its figures.
void measure (RunningProgram& program, const char* name, double seconds, double processBudget, double mainBudget,
              double audioBudget)
{
    // Let the last click's repaints and the menus settle first.
    program.waitForLine ([] (const std::string&) { return false; }, 1.0);
    const size_t from = program.lineCount();
    const auto before = readThreadTimes (program.processId());
    program.waitForLine ([] (const std::string&) { return false; }, seconds);
    const auto after = readThreadTimes (program.processId());
    const auto shares = cpuShares (before, after, program.processId());

    int ticks = 0;
    std::vector<double> paints;
    for (const auto& l : program.lines (from))
    {
        std::istringstream in (l);
        std::string word, kind;
        double t = 0, ms = 0;
        if (! (in >> word >> kind >> t >> ms) || word != "timing")
            continue;
        if (kind == "tick")
            ++ticks;
        else if (kind == "paint")
            paints.push_back (ms);
    }
    auto share = [&] (const std::string& thread) {
        auto it = shares.find (thread);
        return it != shares.end() ? it->second : 0.0;
    };
    const double wall = (after.atMs - before.atMs) / 1000.0;
    std::printf ("%-44s main %5.1f %%%s  audio %5.1f %%%s  process %5.1f %%%s  ticks/s %5.1f (>= 60)  "
                 "paints %zu: p50 %.2f p90 %.2f p99 %.2f max %.2f ms (<= 8)\n",
                 name, share ("main"), mainBudget > 0 ? (" (<= " + std::to_string ((int) mainBudget) + ")").c_str() : "",
                 share ("JUCE ALSA"), audioBudget > 0 ? (" (<= " + std::to_string ((int) audioBudget) + ")").c_str() : "",
                 share ("process"), processBudget > 0 ? (" (<= " + std::to_string ((int) processBudget) + ")").c_str() : "",
                 ticks / wall, paints.size(), percentile (paints, 0.5), percentile (paints, 0.9), percentile (paints, 0.99),
                 percentile (paints, 1.0));
    std::vector<std::pair<double, std::string>> busiest;
    for (const auto& [thread, pct] : shares)
        if (thread != "process" && pct >= 0.1)
            busiest.push_back ({ pct, thread });
    std::sort (busiest.rbegin(), busiest.rend());
    std::printf ("    threads:");
    for (const auto& [pct, thread] : busiest)
        std::printf ("  %s %.1f", thread.c_str(), pct);
    std::printf ("\n");
    std::fflush (stdout);
}

// Launch to the first painted frame, then to the first second of steady ticks.
void startUp (const Place& p, const PrivatePulse& pulse, const char* name)
{
    auto program = launch (p, pulse, false);
    const auto shown = program->waitForLine ([] (const std::string& l) { return l.rfind ("timing paint ", 0) == 0; }, kPatience);
    const double shownMs = nowMs() - program->startedMs;
    // Idle: ten ticks in a row none of whose gaps is over 50 ms.
    int steady = 0;
    program->waitForLine (
        [&] (const std::string& l) {
            if (l.rfind ("timing tick ", 0) != 0)
                return false;
            std::istringstream in (l.substr (12));
            double t = 0, gap = 0;
            in >> t >> gap;
            steady = gap <= 50.0 ? steady + 1 : 0;
            return steady >= 10;
        },
        kPatience);
    const double idleMs = nowMs() - program->startedMs;
    std::printf ("start-up, %-33s shown %6.0f ms (< 1000)  idle %6.0f ms%s\n", name, shownMs, idleMs,
                 shown ? "" : "  (no frame painted)");
    std::fflush (stdout);
    program->terminate (kPatience);
}

// A program started afresh on `place`, measured idle once the device is open
// and its decks are as `decks` says (the "decks" state: loaded and audible).
void idleAgain (const Place& place, const PrivatePulse& pulse, Hands& hands, double seconds, const char* decks,
                const char* name)
{
    auto program = launch (place, pulse);
    Dj dj (*program, hands, kPatience);
    dj.waitState ("device", [] (const std::string& v) { return v != "none"; });
    dj.waitState ("decks", [decks] (const std::string& v) { return v.rfind (decks, 0) == 0; });
    measure (*program, name, seconds, 3, 0, 0);
    program->terminate (kPatience);
}

// `count` track files in folders of 500, and a first run that scans them.
void bigLibrary (const Place& p, const PrivatePulse& pulse, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto folder = p.music.getChildFile ("crate " + juce::String (i / 500));
        folder.createDirectory();
        // Sparse: over the scanner's smallest track size, no room on the disk.
        const auto file = folder.getChildFile ("track " + juce::String (i) + ".wav");
        file.create();
        if (::truncate (file.getFullPathName().toRawUTF8(), 3 * 1024 * 1024) != 0)
            throw StepFailed ("can't size " + file.getFullPathName().toStdString());
    }
    auto program = launch (p, pulse, false);
    Hands hands;
    Dj dj (*program, hands, kPatience);
    dj.waitState ("library", [count] (const std::string& v) {
        std::istringstream in (v);
        int tracks = 0, scanning = 1;
        in >> tracks >> scanning;
        return tracks >= count && scanning == 0;
    }, 1800.0);
    program->terminate (kPatience);
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (2.0, std::atof (argv[1])) : 10.0;
    const juce::File runs (CORANDEL_SESSION_RUNS);
    runs.createDirectory();
    std::string pattern = runs.getChildFile ("live-XXXXXX").getFullPathName().toStdString();
    const juce::File root (::mkdtemp (pattern.data()));
    PrivatePulse pulse (root.getChildFile ("pulse").getFullPathName().toStdString());
    Hands hands;
    if (! pulse.running() || ! hands.ready())
    {
        std::fprintf (stderr, "live bench: %s\n", pulse.running() ? "no X display" : pulse.error.c_str());
        return 1;
    }
    int code = 0;
    try
    {
        auto session = makePlace (root, "session");
        const auto made = MusicFolder::linked (session.music.getFullPathName().toStdString(),
                                               juce::File (CORANDEL_SESSION_RUNS).getChildFile ("music").getFullPathName().toStdString());
        if (! made.empty())
            throw StepFailed (made);
        auto program = launch (session, pulse);
        Dj dj (*program, hands, kPatience);
        waitForLibrary (dj, MusicFolder::readableCount(), 1800.0);
        dj.waitState ("device", [] (const std::string& v) { return v != "none"; });
        const auto window = dj.find ("Window.0");
        std::printf ("window %dx%d, software rendering; %.0f s per case\n", window.w, window.h, seconds);
        measure (*program, "device open, 2 empty decks, nothing playing", seconds, 3, 0, 0);
        loadFourDecks (dj);
        measure (*program, "4 decks loaded, stopped", seconds, 3, 0, 0);
        playAll (dj);
        measure (*program, "4 decks playing", seconds, 0, 20, 0);
        keyLockAll (dj);
        double tempo = 0;
        for (int d = 0; d < 4; ++d)
            tempo = tempoTo (dj, d, 6.0);
        const std::string label = "4 decks playing, key lock, tempo " + std::to_string (-tempo * 8.0).substr (0, 4) + " %";
        measure (*program, label.c_str(), seconds, 0, 20, 12);
        program->terminate (kPatience);

        auto empty = makePlace (root, "empty");
        empty.home.getChildFile (".config/Halvorn/TARN CORANDEL").createDirectory();
        startUp (empty, pulse, "empty library:");
        auto big = makePlace (root, "big");
        bigLibrary (big, pulse, 10000);
        startUp (big, pulse, "10,000-track library:");

        // The idle cases again on a display as a desktop has it, at 60 Hz: the
        // empty library, then the session's home, whose four decks come back loaded.
        const auto refused = actLikeADesktop (60);
        if (! refused.empty())
            throw StepFailed (refused);
        idleAgain (empty, pulse, hands, seconds, "00 00 00 00", "device open, empty decks, desktop at 60 Hz");
        idleAgain (session, pulse, hands, seconds, "10 10 10 10", "4 decks loaded, stopped, desktop at 60 Hz");
    }
    catch (const StepFailed& failed)
    {
        std::fprintf (stderr, "live bench: %s\n", failed.what());
        code = 1;
    }
    root.deleteRecursively();
    return code;
}
