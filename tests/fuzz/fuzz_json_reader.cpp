// libFuzzer target: the JSON reader of the library's files, on raw bytes.
#include "library/JsonReader.h"
#include "library/LibraryFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto parsed = corandel::json::parse (reinterpret_cast<const char*> (data), size,
                                               corandel::libfiles::kJsonLimits);
    if (parsed.value.isObject() || parsed.value.isArray())
        (void) parsed.value.toVar();
    return 0;
}
