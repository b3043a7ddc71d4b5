// libFuzzer target: the file-information file of a track, as the scanner
// reads it (a stale or broken one is rebuilt from the file's own tags).
#include "FuzzSupport.h"
#include "library/Library.h"
#include "library/LibraryFiles.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto audio = [] {
        auto f = corandel::fuzz::freshFolder ("info").getChildFile ("a.mp3");
        f.replaceWithData (std::string (16, '\0').data(), 16);   // past the 12 bytes the container check reads
        return f;
    }();
    const auto info = corandel::libfiles::cacheInfo (audio);
    info.getParentDirectory().createDirectory();
    info.replaceWithData (data, size);

    corandel::Entry entry;
    corandel::Library::readFileInfo (audio, entry);
    return 0;
}
