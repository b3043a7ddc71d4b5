#pragma once

// Whether the files a collection names are here. A collection exported on
// another computer names a million files in folders missing here: a folder
// is asked about once, and the files below a missing one cost nothing more.

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace corandel::importer::detail
{

class FileProbe
{
public:
    // True for an existing regular file (device files and pipes are not).
    bool isRegularFile (const juce::File& file);

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator() (std::string_view text) const { return std::hash<std::string_view>() (text); }
    };
    // Folder -> whether it is a folder here, for the life of one import.
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> folders;

    bool isFolder (std::string_view folder);
    // Asks the system, and keeps the answer.
    bool asked (std::string_view folder);
};

} // namespace corandel::importer::detail
