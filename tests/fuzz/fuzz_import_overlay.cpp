// libFuzzer target: the import overlay file, imported.json.
#include "FuzzSupport.h"
#include "library/ImportOverlay.h"
#include "library/Library.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    corandel::fuzz::home();
    const auto folder = corandel::Library::libraryFolder();
    folder.createDirectory();
    folder.getChildFile ("imported.json").replaceWithData (data, size);

    auto& pending = corandel::pending();
    {
        std::lock_guard<std::mutex> hold (pending.lock);
        pending.loaded = false;
        pending.tracks.clear();
    }
    pending.load();   // takes the lock itself, after reading
    return 0;
}
