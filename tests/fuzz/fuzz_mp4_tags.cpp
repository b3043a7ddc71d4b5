// libFuzzer target: the MP4 box walk and item list.
#include "intake/FileTags.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::MemoryInputStream stream (data, size, false);
    corandel::FileTags tags;
    corandel::filetags::fromMp4 (stream, tags, true);
    return 0;
}
