/*
 * Finds xdg-open on PATH and runs it with a folder as its argument, answering with a reason when
 * that fails. The process object has to outlive the call, so it goes into a static list; each
 * later launch first clears the ended ones out of that list.
 */
#include "browser/FileManager.h"

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace corandel::ui
{
namespace
{
// Started helpers, kept until they have ended so that they are reaped
// (ChildProcess::isRunning waits for an ended child) instead of lingering.
std::vector<std::unique_ptr<juce::ChildProcess>>& started()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> list;
    return list;
}
} // namespace

juce::File findXdgOpen()
{
    juce::StringArray dirs;
    dirs.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& dir : dirs)
    {
        // Empty and relative PATH entries are passed over: they would depend on the current
        // directory, and juce::File expects an absolute path.
        if (! juce::File::isAbsolutePath (dir))
            continue;
        const auto candidate = juce::File (dir).getChildFile ("xdg-open");
        if (candidate.existsAsFile() && candidate.hasReadAccess() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

juce::String openInFileManager (const juce::File& folder)
{
    if (! folder.isDirectory())
        return "the folder " + folder.getFullPathName() + " is not there any more";
    const auto xdgOpen = findXdgOpen();
    if (xdgOpen == juce::File())
        return "no file manager to show it in: xdg-open is missing (it comes with xdg-utils)";

    auto& list = started();
    list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& p) { return ! p->isRunning(); }), list.end());
    auto process = std::make_unique<juce::ChildProcess>();
    // The 0 asks for neither stdout nor stderr, so no output is captured that nobody would read.
    // On failure the unique_ptr frees the process and the list stays as it was.
    if (! process->start (juce::StringArray { xdgOpen.getFullPathName(), folder.getFullPathName() }, 0))
        return "the file manager could not be started";
    list.push_back (std::move (process));
    return {};
}

} // namespace corandel::ui
