// libFuzzer target: an ID3v2 tag held in memory.
#include "intake/FileTags.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    corandel::FileTags tags;
    corandel::filetags::fromId3 (juce::MemoryBlock (data, size), tags, true);
    return 0;
}
