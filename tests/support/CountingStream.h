#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace corandel::test
{
// Bytes in memory read as a stream, counting the reads made and the bytes
// they returned: a reader's work is checked by what it asks for, not by a clock.
class CountingStream final : public juce::InputStream
{
public:
    explicit CountingStream (const std::vector<std::uint8_t>& bytes) : in (bytes.data(), bytes.size(), false) {}
    juce::int64 getTotalLength() override { return in.getTotalLength(); }
    bool isExhausted() override { return in.isExhausted(); }
    juce::int64 getPosition() override { return in.getPosition(); }
    bool setPosition (juce::int64 p) override { return in.setPosition (p); }
    int read (void* into, int n) override
    {
        const int got = in.read (into, n);
        ++reads;
        bytesRead += got;
        return got;
    }

    juce::int64 reads = 0;
    juce::int64 bytesRead = 0;

private:
    juce::MemoryInputStream in;
};
} // namespace corandel::test
