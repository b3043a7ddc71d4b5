#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corandel
{
namespace
{

int windowsShown()
{
    FILE* pipe = popen ("xwininfo -root -tree 2>/dev/null", "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread (buffer, 1, sizeof (buffer), pipe)) > 0)
        text.append (buffer, n);
    pclose (pipe);
    int count = 0;
    for (auto at = text.find ("\"TARN VARGENTO\""); at != std::string::npos; at = text.find ("\"TARN VARGENTO\"", at + 1))
        ++count;
    return count;
}

bool windowShown()
{
    return windowsShown() > 0;
}

// Whether more than `before` program windows show within about 30 s.
bool moreWindowsWithin30s (int before)
{
    for (int i = 0; i < 300; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (windowsShown() > before)
            return true;
    }
    return false;
}

// The window count once it has held still for 1.5 s (at most about 30 s):
// a program's windows keep appearing for a while after the first, longer in
// the sanitized build.
int settledWindows()
{
    int count = windowsShown(), still = 0;
    for (int i = 0; i < 300 && still < 15; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        const int now = windowsShown();
        still = now == count ? still + 1 : 0;
        count = now;
    }
    return count;
}

// Starts the program with a home of its own; -1 when it could not be started.
pid_t startProgram (const juce::File& home, const char* argument = nullptr)
{
    const pid_t child = fork();
    if (child == 0)
    {
        const auto homePath = home.getFullPathName().toStdString();
        const auto config = homePath + "/.config";
        setenv ("HOME", homePath.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        chdir (homePath.c_str());
        if (argument != nullptr && freopen ("/dev/null", "w", stdout) == nullptr) // a tool's text is not the test's
            _exit (126);
        execl (CORANDEL_PROGRAM, CORANDEL_PROGRAM, argument, (char*) nullptr);
        _exit (127);
    }
    return child;
}

// The exit code, or -1 when the process had to be killed after about 30 s.
int waitForExit (pid_t child)
{
    int status = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    kill (child, SIGKILL);
    waitpid (child, &status, 0);
    return -1;
}

// The program starts with a fresh home, shows its window, and on SIGTERM
// shuts down in order: the settings file is written on the way out.
TEST (StartUp, WindowOpensAndQuitsCleanly)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::TemporaryFile home ("home");
    home.getFile().createDirectory();
    const auto settings = home.getFile().getChildFile (".config/Halvorn/TARN CORANDEL/settings.xml");

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        const auto homePath = home.getFile().getFullPathName().toStdString();
        const auto config = homePath + "/.config";
        setenv ("HOME", homePath.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
        chdir (homePath.c_str());
        execl (CORANDEL_PROGRAM, CORANDEL_PROGRAM, (char*) nullptr);
        _exit (127);
    }

    bool shown = false;
    for (int i = 0; i < 300 && ! shown; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        shown = windowShown();
    }
    EXPECT_TRUE (shown);

    kill (child, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i)
    {
        if (waitpid (child, &status, WNOHANG) == child)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        if (i == 299)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            FAIL() << "the program did not quit";
        }
    }
    EXPECT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);

    ASSERT_TRUE (settings.existsAsFile());
    std::unique_ptr<juce::XmlElement> xml (juce::parseXML (settings));
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (settings.loadFileAsString().indexOf ("folders"), -1);
    // the real main window ran: its arrangement keys are there
    EXPECT_NE (settings.loadFileAsString().indexOf ("name=\"skin\" val=\"NOCHE\""), -1);
    EXPECT_NE (settings.loadFileAsString().indexOf ("name=\"decks\" val=\"2\""), -1);
}

// A second start hands over to the running program and ends with 0; a tool
// started meanwhile still runs on its own.
TEST (StartUp, SecondStartOpensNoSecondWindow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::TemporaryFile home ("home");
    home.getFile().createDirectory();
    const int before = windowsShown();
    const pid_t first = startProgram (home.getFile());
    ASSERT_GT (first, 0);
    ASSERT_TRUE (moreWindowsWithin30s (before));
    const int withOne = settledWindows();

    const pid_t second = startProgram (home.getFile());
    ASSERT_GT (second, 0);
    EXPECT_EQ (waitForExit (second), 0);
    EXPECT_EQ (windowsShown(), withOne);

    const pid_t tool = startProgram (home.getFile(), "--decode");
    ASSERT_GT (tool, 0);
    EXPECT_EQ (waitForExit (tool), 1); // its usage line's code: the tool ran

    kill (first, SIGTERM);
    EXPECT_EQ (waitForExit (first), 0);
}

// The lock is the user's and their settings folder's, not the machine's:
// a copy running with another home (another user's, or a test's) leaves a
// start with this home free to open its window.
TEST (StartUp, ACopyRunningWithAnotherHomeDoesNotStopAStart)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::TemporaryFile homeA ("home"), homeB ("home");
    homeA.getFile().createDirectory();
    homeB.getFile().createDirectory();
    const int before = windowsShown();
    const pid_t first = startProgram (homeA.getFile());
    ASSERT_GT (first, 0);
    ASSERT_TRUE (moreWindowsWithin30s (before));
    const int withA = settledWindows();

    const pid_t second = startProgram (homeB.getFile());
    ASSERT_GT (second, 0);
    EXPECT_TRUE (moreWindowsWithin30s (withA));
    settledWindows();   // started whole before it is asked to quit

    kill (second, SIGTERM);
    EXPECT_EQ (waitForExit (second), 0);
    kill (first, SIGTERM);
    EXPECT_EQ (waitForExit (first), 0);
}

// A settings file that JUCE's parser would loop on is kept aside; the
// program starts with the defaults and writes a fresh one on the way out.
TEST (StartUp, DamagedSettingsAreKeptAsideAndTheDefaultsUsed)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    juce::TemporaryFile home ("home");
    const auto folder = home.getFile().getChildFile (".config/Halvorn/TARN CORANDEL");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("settings.xml").replaceWithText ("<D><?" "?>-</>"));

    const int before = windowsShown();
    const pid_t child = startProgram (home.getFile());
    ASSERT_GT (child, 0);
    EXPECT_TRUE (moreWindowsWithin30s (before));
    kill (child, SIGTERM);
    EXPECT_EQ (waitForExit (child), 0);

    const auto kept = folder.findChildFiles (juce::File::findFiles, false, "settings.xml.damaged-*");
    ASSERT_EQ (kept.size(), 1);
    EXPECT_EQ (kept[0].loadFileAsString(), "<D><?" "?>-</>");
    std::unique_ptr<juce::XmlElement> fresh (juce::parseXML (folder.getChildFile ("settings.xml")));
    ASSERT_NE (fresh, nullptr);
    EXPECT_TRUE (fresh->hasTagName ("PROPERTIES"));
}

} // namespace
} // namespace corandel
