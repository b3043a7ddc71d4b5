// libFuzzer target: a cover image beside an audio file without tags, through
// the file information: the picture's header check, JUCE's image decoders
// behind it and the square cover written from the result.
#include "FuzzSupport.h"
#include "library/Library.h"
#include "library/LibraryFiles.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto folder = corandel::fuzz::freshFolder ("art");
    static const auto audio = [] {
        auto f = folder.getChildFile ("a.mp3");
        f.replaceWithData (std::string (16, '\0').data(), 16);   // past the 12 bytes the container check reads
        return f;
    }();
    folder.getChildFile ("cover.jpg").replaceWithData (data, size);
    corandel::libfiles::cacheInfo (audio).deleteFile();

    corandel::Entry entry;
    corandel::Library::readFileInfo (audio, entry);
    return 0;
}
