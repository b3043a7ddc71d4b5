// libFuzzer target: the library's own files, tags.json and crates.json
// (the input's first part and the rest), read as the library reads them at
// start, damaged ones repaired as far as they go and copied aside.
#include "FuzzSupport.h"
#include "library/Library.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    corandel::fuzz::home();
    const auto folder = corandel::Library::libraryFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    corandel::fuzz::Parts parts { data, size };
    const auto tags = parts.next();
    const auto crates = parts.next (true);
    folder.getChildFile ("tags.json").replaceWithData (tags.getData(), tags.getSize());
    folder.getChildFile ("crates.json").replaceWithData (crates.getData(), crates.getSize());

    corandel::Library library;
    library.moods();
    library.genres();
    return 0;
}
