/*
 * Samples the CPU time of a process and its threads from Linux's /proc, and turns two samples into
 * percentages. readThreadTimes stamps the clock, then reads the process and its threads through
 * parseStat. cpuShares matches the threads of two such samples by id and divides the CPU seconds
 * gained by the time between the stamps.
 */
#include "session/ThreadClock.h"

#include "session/RunningProgram.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace corandel::session
{
namespace
{
// utime + stime of a stat line, in seconds; the name is between the parentheses.
bool parseStat (const std::string& path, std::string& name, double& seconds)
{
    std::ifstream in (path);
    std::string text;
    if (! std::getline (in, text))
        return false;
    // A thread name may itself hold parentheses, so the last ')' ends it, not the first.
    const auto open = text.find ('('), close = text.rfind (')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    name = text.substr (open + 1, close - open - 1);
    std::istringstream rest (text.substr (close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Field 3 is the first one after the name, so i follows the numbering of the stat line.
    for (int i = 3; i <= 15 && rest >> field; ++i)
    {
        if (i == 14)
            utime = std::stoull (field);
        if (i == 15)
            stime = std::stoull (field);
    }
    // At 100 ticks a second, 150 + 50 ticks give 2.0 s.
    seconds = (double) (utime + stime) / (double) ::sysconf (_SC_CLK_TCK);
    return true;
}
} // namespace

ThreadTimes readThreadTimes (pid_t pid)
{
    ThreadTimes t;
    t.atMs = nowMs();
    const std::string base = "/proc/" + std::to_string (pid);
    std::string name;
    parseStat (base + "/stat", name, t.process);
    if (DIR* dir = ::opendir ((base + "/task").c_str()))
    {
        while (auto* e = ::readdir (dir))
        {
            if (e->d_name[0] == '.')
                continue;
            double seconds = 0;
            // A thread that ended since readdir listed it has no stat to read and is left out.
            if (parseStat (base + "/task/" + e->d_name + "/stat", name, seconds))
                t.threads[(pid_t) std::stoi (e->d_name)] = { name, seconds };
        }
        ::closedir (dir);
    }
    return t;
}

std::map<std::string, double> cpuShares (const ThreadTimes& before, const ThreadTimes& after, pid_t pid)
{
    std::map<std::string, double> shares;
    const double wall = (after.atMs - before.atMs) / 1000.0;
    if (wall <= 0)
        return shares;
    for (const auto& [tid, entry] : after.threads)
    {
        const auto old = before.threads.find (tid);
        const double was = old != before.threads.end() ? old->second.second : 0.0;
        const auto name = tid == pid ? std::string ("main") : entry.first;
        // Threads of one name add up: 1.0 s growing to 1.5 s over 2000 ms adds 25.
        shares[name] += 100.0 * (entry.second - was) / wall;
    }
    shares["process"] = 100.0 * (after.process - before.process) / wall;
    return shares;
}

} // namespace corandel::session
