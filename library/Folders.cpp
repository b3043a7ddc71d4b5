/*
 * Answers where the program's data, the user's music and the mounted drives are, and which folders
 * count as the system's. Two overrides, shared by the whole process, replace the data folder and
 * the place where drives are looked for. Paths are worked out anew on each call, so a changed
 * override counts from the next one.
 */
#include "library/Folders.h"

#include <mutex>

namespace corandel
{
namespace
{
    // Guards both override folders below; an empty File in either means no override.
    std::mutex overrideLock;
    juce::File overrideFolder;
    juce::File overrideDrivesRoot;

    const char* const kSystemRoots[] = { "/proc", "/sys", "/dev" };

    void addDrivesUnder (const juce::File& parent, juce::Array<juce::File>& drives)
    {
        // A missing parent adds nothing, so callers need not check which mount folders this system
        // has.
        if (! parent.isDirectory() || parent.isSymbolicLink())
            return;
        // In name order, so that "the first drive holding a file" is stable.
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (parent, false, "*", juce::File::findDirectories))
        {
            const auto drive = entry.getFile();
            if (! drive.isSymbolicLink())
                found.add (drive);
        }
        // Sorted within this parent only: drives from an earlier parent stay ahead of those added
        // here.
        found.sort();
        drives.addArray (found);
    }
}

juce::File appSupportFolder()
{
    {
        const std::lock_guard<std::mutex> hold (overrideLock);
        if (overrideFolder != juce::File())
            return overrideFolder;
    }
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Halvorn")
        .getChildFile ("TARN CORANDEL");
}

void setAppSupportFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> hold (overrideLock);
    overrideFolder = folder;
}

juce::File musicFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

void setMountedDrivesRoot (const juce::File& root)
{
    const std::lock_guard<std::mutex> hold (overrideLock);
    overrideDrivesRoot = root;
}

juce::Array<juce::File> mountedDrives()
{
    juce::Array<juce::File> drives;
    juce::File drivesRoot;
    {
        // Copied out so that the lock is not held while the disk is listed.
        const std::lock_guard<std::mutex> hold (overrideLock);
        drivesRoot = overrideDrivesRoot;
    }
    if (drivesRoot != juce::File())
    {
        addDrivesUnder (drivesRoot, drives);
        return drives;
    }
    const auto user = juce::SystemStats::getLogonName();
    // The name becomes one path step, so names that would lead elsewhere are refused: ".." under
    // /media would list the folders of the disk's root.
    if (user.isNotEmpty() && ! user.containsChar ('/') && user != "." && user != "..")
    {
        addDrivesUnder (juce::File ("/media").getChildFile (user), drives);
        addDrivesUnder (juce::File ("/run/media").getChildFile (user), drives);
    }
    addDrivesUnder (juce::File ("/mnt"), drives);
    return drives;
}

bool isSystemFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // An empty File counts as a system folder too, so it is refused like the root.
    if (path.isEmpty() || path == "/")
        return true;
    for (const char* root : kSystemRoots)
    {
        const juce::File rootFolder (root);
        // Compares whole path steps, not text: /dev/shm is inside /dev, but /devices is not.
        if (folder == rootFolder || folder.isAChildOf (rootFolder))
            return true;
    }
    return false;
}

} // namespace corandel
