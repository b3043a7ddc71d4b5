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

bool windowShown()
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
    return text.find ("\"TARN VARGENTO\"") != std::string::npos;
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
}

} // namespace
} // namespace corandel
