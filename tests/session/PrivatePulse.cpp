/*
 * Runs a pulseaudio child process for as long as the object lives. The constructor forks, points
 * the child's runtime, state and home paths at the folder, and polls until the server's socket
 * appears there or the child dies. A failure is left in `error`, while `pid` says whether there is
 * still a child for the destructor to stop.
 */
#include "session/PrivatePulse.h"

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corandel::session
{
namespace
{
bool exists (const std::string& path)
{
    struct stat st {};
    return ::stat (path.c_str(), &st) == 0;
}
} // namespace

PrivatePulse::PrivatePulse (const std::string& f) : folder (f)
{
    ::mkdir (folder.c_str(), 0700);
    pid = ::fork();
    if (pid == 0)
    {
        // Ends with the test, however the test ends.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::setenv ("PULSE_RUNTIME_PATH", folder.c_str(), 1);
        ::setenv ("PULSE_STATE_PATH", folder.c_str(), 1);
        ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);
        ::setenv ("HOME", folder.c_str(), 1);
        const std::string log = "--log-target=file:" + folder + "/pulse.log";
        ::execlp ("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                  "--disallow-exit", log.c_str(), "--load=module-null-sink sink_name=out rate=48000",
                  "--load=module-native-protocol-unix", (char*) nullptr);
        ::_exit (127);
    }
    if (pid < 0)
    {
        error = "could not fork for pulseaudio";
        return;
    }
    // Ready when its socket is there; a server that died says so at once.
    for (int i = 0; i < 200; ++i)
    {
        // Any file of this name counts as a ready server, so the folder should hold no socket from
        // an earlier one.
        if (exists (folder + "/native"))
            return;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            // waitpid has already collected the child. Clearing the pid keeps the destructor from
            // signalling a number the system may have given to another process.
            pid = -1;
            error = "pulseaudio ended at start (see " + folder + "/pulse.log)";
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    // The pid is kept here: running() is false because of the error, but the destructor still
    // stops the slow server.
    error = "pulseaudio made no socket in 10 s";
}

PrivatePulse::~PrivatePulse()
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    // Gives the server 100 x 50 ms, 5 s, to end by itself before SIGKILL. The last, blocking
    // waitpid then collects it, so no zombie stays.
    for (int i = 0; i < 100; ++i)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}

std::string PrivatePulse::server() const
{
    return "unix:" + folder + "/native";
}

} // namespace corandel::session
