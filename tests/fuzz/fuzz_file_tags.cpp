// libFuzzer target: filetags::read on a file of arbitrary bytes, so the
// container is picked from the bytes as it is for every file of the library.
#include "FuzzSupport.h"
#include "intake/FileTags.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = corandel::fuzz::freshFolder ("tags").getChildFile ("input.mp3");
    file.replaceWithData (data, size);
    corandel::FileTags tags;
    corandel::filetags::read (file, tags, true);
    return 0;
}
