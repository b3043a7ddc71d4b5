/*
 * Starts a program as a child process and turns its standard output into data that a test can wait
 * on. A reader thread splits the pipe into lines: those between the layout marks build a Layout,
 * the rest go to `output`. It wakes the waiters after each chunk, and they test their condition
 * again under the same mutex. The child's exit is followed separately through reap(), whose `pid`
 * and `status` the mutex doesn't guard, so the calls that use them belong on one thread.
 */
#include "session/RunningProgram.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corandel::session
{
namespace
{
bool accepts (const Control& c, const std::string& pathPart, const std::string& text)
{
    return c.path.find (pathPart) != std::string::npos && (text.empty() || c.text == text);
}

// Reads a word, five numbers, a path and the rest as text: "control 10 20 40 30 1
// MixerView.0/Slider.4 50 %" gives the path "MixerView.0/Slider.4" and the text "50 %". The first
// word isn't checked, the path can't hold spaces, and the text may be empty.
std::optional<Control> parseControl (const std::string& line)
{
    std::istringstream in (line);
    std::string word;
    Control c;
    int on = 0;
    if (! (in >> word >> c.x >> c.y >> c.w >> c.h >> on >> c.path))
        return std::nullopt;
    c.on = on != 0;
    std::getline (in, c.text);
    // Drops just the separating space, so further leading spaces stay part of the text.
    if (! c.text.empty() && c.text[0] == ' ')
        c.text.erase (0, 1);
    return c;
}
} // namespace

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}

std::optional<Control> Layout::find (const std::string& pathPart, const std::string& text) const
{
    for (const auto& c : controls)
        if (accepts (c, pathPart, text))
            return c;
    return std::nullopt;
}

std::vector<Control> Layout::all (const std::string& pathPart, const std::string& text) const
{
    std::vector<Control> found;
    for (const auto& c : controls)
        if (accepts (c, pathPart, text))
            found.push_back (c);
    return found;
}

RunningProgram::RunningProgram (const std::string& exe, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env, const std::string& stderrFile,
                                const std::string& stdoutFile)
    : startedMs (nowMs())
{
    int pipeFds[2];
    // On failure the pid stays -1 and no reader starts, so alive() is false and the destructor has
    // nothing to stop.
    if (::pipe (pipeFds) != 0)
        return;
    pid = ::fork();
    if (pid == 0)
    {
        // Ends with the test, however the test ends.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::dup2 (pipeFds[1], 1);
        // Appends, so a second start with the same file keeps what the first one wrote.
        const int err = ::open (stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0)
            ::dup2 (err, 2);
        ::close (pipeFds[0]);
        for (const auto& [name, value] : env)
            ::setenv (name.c_str(), value.c_str(), 1);
        // The pointers borrow from `exe` and `args`, which live until execv replaces the process.
        // execv needs the null pointer at the end.
        std::vector<char*> argv { const_cast<char*> (exe.c_str()) };
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        ::execv (exe.c_str(), argv.data());
        ::_exit (127);
    }
    ::close (pipeFds[1]);
    // The parent has let go of the write end by now: while it held one, the reader would never see
    // the end of the pipe.
    if (pid < 0)
    {
        ::close (pipeFds[0]);
        return;
    }
    FILE* copy = stdoutFile.empty() ? nullptr : std::fopen (stdoutFile.c_str(), "a");
    // The thread takes over both the descriptor and the copy; read() closes them when the pipe
    // ends.
    reader = std::thread ([this, fd = pipeFds[0], copy] { read (fd, copy); });
}

RunningProgram::~RunningProgram()
{
    if (alive())
    {
        ::kill (pid, SIGKILL);
        reap (true);
    }
    // Joined after the kill, because read() returns only once the pipe's write end is closed.
    // Destroying a thread that is still joinable would end the test process.
    if (reader.joinable())
        reader.join();
}

void RunningProgram::read (int fd, FILE* copy)
{
    // Carries an unfinished line over to the next read: "layout be" waits here for "gin" and its
    // newline.
    std::string pending;
    char buffer[8192];
    bool inLayout = false;
    Layout building;
    for (;;)
    {
        const ssize_t n = ::read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        pending.append (buffer, (size_t) n);
        if (copy != nullptr)
            std::fwrite (buffer, 1, (size_t) n, copy);
        size_t start = 0, end;
        // Taken after the blocking read, so that callers can get at the lines while the program is
        // silent.
        std::lock_guard<std::mutex> lock (mutex);
        while ((end = pending.find ('\n', start)) != std::string::npos)
        {
            auto line = pending.substr (start, end - start);
            start = end + 1;
            if (line == "layout begin")
            {
                inLayout = true;
                building = {};
            }
            else if (line == "layout end")
            {
                inLayout = false;
                // Replaced in one go at the end mark, so that nobody sees a half-printed layout.
                lastLayout = std::move (building);
            }
            else if (inLayout)
            {
                if (auto c = parseControl (line))
                    building.controls.push_back (*c);
            }
            else
                output.push_back (std::move (line));
        }
        pending.erase (0, start);
        changed.notify_all();
    }
    ::close (fd);
    if (copy != nullptr)
        std::fclose (copy);
    std::lock_guard<std::mutex> lock (mutex);
    ended = true;
    changed.notify_all();
}

void RunningProgram::reap (bool wait)
{
    // A status other than -2 means the child was already collected, and its pid must not be waited
    // for again.
    if (pid <= 0 || status != -2)
        return;
    int s = 0;
    if (::waitpid (pid, &s, wait ? 0 : WNOHANG) == pid)
        status = WIFEXITED (s) ? WEXITSTATUS (s) : -1;
}

bool RunningProgram::alive()
{
    reap (false);
    return pid > 0 && status == -2;
}

int RunningProgram::exitCode()
{
    reap (false);
    return status;
}

size_t RunningProgram::lineCount()
{
    std::lock_guard<std::mutex> lock (mutex);
    return output.size();
}

std::vector<std::string> RunningProgram::lines (size_t from)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (from >= output.size())
        return {};
    return { output.begin() + (long) from, output.end() };
}

std::optional<std::string> RunningProgram::waitForLine (const std::function<bool (const std::string&)>& match,
                                                        double seconds, size_t from)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long) (seconds * 1000));
    std::unique_lock<std::mutex> lock (mutex);
    // An index, since `output` may move its lines in memory while the wait releases the lock. It
    // keeps its place between wakes, so each line is tested once. `match` runs with the mutex held
    // and must not call lineCount() or lines(), which would deadlock.
    size_t next = from;
    for (;;)
    {
        for (; next < output.size(); ++next)
            if (match (output[next]))
                return output[next];
        if (ended || changed.wait_until (lock, until) == std::cv_status::timeout)
        {
            // Lines may have come in just as the time ran out, so they get one last look.
            for (; next < output.size(); ++next)
                if (match (output[next]))
                    return output[next];
            return std::nullopt;
        }
    }
}

Layout RunningProgram::layout()
{
    std::lock_guard<std::mutex> lock (mutex);
    return lastLayout;
}

std::optional<Layout> RunningProgram::waitForLayout (const std::function<bool (const Layout&)>& ready, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds ((long) (seconds * 1000));
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        // Tests the present layout first, so one printed before the call can satisfy it.
        if (ready (lastLayout))
            return lastLayout;
        if (ended || changed.wait_until (lock, until) == std::cv_status::timeout)
            return ready (lastLayout) ? std::optional<Layout> (lastLayout) : std::nullopt;
    }
}

int RunningProgram::terminate (double seconds)
{
    if (! alive())
        return status;
    ::kill (pid, SIGTERM);
    const double until = nowMs() + seconds * 1000.0;
    while (nowMs() < until)
    {
        if (! alive())
            return status;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // Out of time: the child is left running, for a later call or the destructor to end.
    return -1;
}

} // namespace corandel::session
