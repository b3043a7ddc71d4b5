#pragma once

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace corandel::session
{
// One control as the program printed it (its layout line).
struct Control
{
    int x = 0, y = 0, w = 0, h = 0;
    bool on = false; // a button's toggle state
    std::string path, text;
    int centreX() const { return x + w / 2; }
    int centreY() const { return y + h / 2; }
};

// The window's last printed layout.
struct Layout
{
    std::vector<Control> controls;
    // The first control whose path contains `pathPart` and whose text is
    // `text` (any text when empty), in printing order.
    std::optional<Control> find (const std::string& pathPart, const std::string& text = {}) const;
    std::vector<Control> all (const std::string& pathPart, const std::string& text = {}) const;
};

// The built program started by the test with an environment of its own,
// its standard output read line by line as it comes (and copied into
// `stdoutFile` when one is named), its standard error kept in a file.
// Killed when this goes, if still running.
class RunningProgram
{
public:
    RunningProgram (const std::string& exe, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env, const std::string& stderrFile,
                    const std::string& stdoutFile = {});
    ~RunningProgram();

    bool alive();
    size_t lineCount();
    std::vector<std::string> lines (size_t from = 0);
    // Waits for a line from index `from` on that `match` accepts; nothing
    // when the time runs out or the program ends first.
    std::optional<std::string> waitForLine (const std::function<bool (const std::string&)>& match, double seconds,
                                            size_t from = 0);
    Layout layout();
    // Waits until the printed layout holds what `ready` asks for.
    std::optional<Layout> waitForLayout (const std::function<bool (const Layout&)>& ready, double seconds);
    // SIGTERM, then waits for the exit: its code, or -1 for a signal or no
    // exit within the time.
    int terminate (double seconds);
    // The exit code once it ended by itself; -1 for a signal, -2 while running.
    int exitCode();
    pid_t processId() const { return pid; }
    const double startedMs;

private:
    void read (int fd, FILE* copy);
    void reap (bool wait);

    pid_t pid = -1;
    int status = -2;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> output;
    Layout lastLayout;
    bool ended = false;
    std::thread reader;
};

double nowMs();

} // namespace corandel::session
