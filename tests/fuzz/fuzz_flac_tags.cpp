// libFuzzer target: FLAC metadata blocks.
#include "intake/FileTags.h"

// Lets the FLAC tag reader parse the fuzzer's own buffer through a memory stream, uncopied.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    corandel::FileTags tags;
    corandel::filetags::fromFlac (stream, tags, true);
    return 0;
}
