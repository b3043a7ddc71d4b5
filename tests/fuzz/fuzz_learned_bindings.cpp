// libFuzzer target: a learned-bindings file, read as the router reads it.
#include "FuzzSupport.h"
#include "control/LearnedFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = corandel::fuzz::freshFolder ("learned").getChildFile ("ddj-400.json");
    file.replaceWithData (data, size);
    std::vector<corandel::Binding> bindings;
    corandel::learnedfile::read (file, bindings);
    return 0;
}
