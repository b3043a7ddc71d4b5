// libFuzzer target: a whole _Serato_ folder: its "database V2" (the input's
// first part) and one crate in Subcrates (the rest), walked by the importer.
#include "FuzzSupport.h"
#include "library/importers/Importers.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto folder = [] {
        auto f = corandel::fuzz::freshFolder ("_Serato_");
        f.getChildFile ("Subcrates").createDirectory();
        return f;
    }();
    corandel::fuzz::Parts parts { data, size };
    const auto database = parts.next();
    const auto crate = parts.next (true);
    folder.getChildFile ("database V2").replaceWithData (database.getData(), database.getSize());
    folder.getChildFile ("Subcrates/Warm%%Up.crate").replaceWithData (crate.getData(), crate.getSize());
    corandel::importer::serato (folder);
    return 0;
}
