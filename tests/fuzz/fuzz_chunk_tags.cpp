// libFuzzer target: the RIFF / FORM chunk walk with LIST INFO and ID3 chunks.
// The first byte picks the byte order.
#include "intake/TagText.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    juce::MemoryInputStream stream (data + 1, size - 1, false);
    corandel::FileTags tags;
    corandel::filetags::detail::fromChunks (stream, std::int64_t (size - 1), (data[0] & 1) != 0, tags, true);
    return 0;
}
