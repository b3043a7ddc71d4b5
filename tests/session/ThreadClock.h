#pragma once

#include <map>
#include <string>
#include <sys/types.h>

namespace corandel::session
{
// CPU time per thread of a running process, read from /proc/<pid>/task.
struct ThreadTimes
{
    double atMs = 0.0;
    std::map<pid_t, std::pair<std::string, double>> threads; // tid -> name, CPU seconds
    double process = 0.0;                                      // CPU seconds, all threads
};

ThreadTimes readThreadTimes (pid_t pid);

// Per cent of one core between two readings, by thread name ("main" for the
// message thread, whose id is the process's), and "process" for the whole.
std::map<std::string, double> cpuShares (const ThreadTimes& before, const ThreadTimes& after, pid_t pid);

} // namespace corandel::session
