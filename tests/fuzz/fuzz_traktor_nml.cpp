// libFuzzer target: a Traktor collection (NML) held in memory.
#include "FuzzSupport.h"
#include "library/importers/Importers.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    corandel::importer::traktorNmlText (corandel::fuzz::text (data, size));
    return 0;
}
