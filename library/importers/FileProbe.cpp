#include "library/importers/FileProbe.h"

#include "intake/ByteReaders.h"
#include "intake/Utf8.h"

#include <sys/stat.h>

namespace corandel::importer::detail
{
namespace
{
// A hostile collection names a new folder with every track: the answers
// kept are bounded, and forgotten all at once when full.
constexpr std::size_t kMaxFolders = 1 << 16;
// How far above a folder its answer is looked for, and a missing part
// looked for after a miss ("Artist/Album" under a missing "Music").
constexpr int kClimb = 3;

// The folder holding `path`; empty for the root and its own entries.
std::string_view parentOf (std::string_view path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr (0, slash);
}
}

bool FileProbe::isRegularFile (const juce::File& file)
{
    const auto& path = file.getFullPathName();
    const auto text = utf8::bytesOf (path);
    const auto folder = parentOf (text);
    if (folder.empty())
        return bytes::isRegularFile (file);
    return isFolder (folder) && bytes::isRegularFile (file);
}

bool FileProbe::isFolder (std::string_view folder)
{
    // Below a folder known to be missing, nothing is here.
    auto at = folder;
    for (int up = 0; up <= kClimb && ! at.empty(); ++up, at = parentOf (at))
    {
        if (const auto known = folders.find (at); known != folders.end())
        {
            if (! known->second || up == 0)
                return known->second;
            break;
        }
    }
    const bool here = asked (folder);
    if (! here)
    {
        // Where the missing part starts, for the folders beside this one.
        at = parentOf (folder);
        for (int up = 1; up <= kClimb && ! at.empty() && folders.find (at) == folders.end(); ++up, at = parentOf (at))
            if (asked (at))
                break;
    }
    return here;
}

bool FileProbe::asked (std::string_view folder)
{
    if (folders.size() >= kMaxFolders)
        folders.clear();
    std::string name (folder);
    struct stat info {};
    const bool isDir = ::stat (name.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    folders.emplace (std::move (name), isDir);
    return isDir;
}

} // namespace corandel::importer::detail
