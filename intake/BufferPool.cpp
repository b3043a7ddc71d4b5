#include "intake/BufferPool.h"

#include <mutex>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace corandel::bufferpool
{
namespace
{

// Worth keeping and worth huge pages; glibc maps a block this big on its
// own unless a freed one of the heap serves it.
constexpr std::size_t kOwnMappingBytes = 32 * 1024 * 1024;
// Two buffers of up to 12 minutes at 44.1 kHz: a long mix's is freed.
constexpr std::size_t kKept = 2;
constexpr std::size_t kMostBytes = 256 * 1024 * 1024;

struct Pool
{
    std::mutex lock;
    std::vector<juce::AudioBuffer<float>> kept;
};

// Never destroyed: a track outliving static destruction still gives back.
Pool& pool()
{
    static auto* p = new Pool;
    return *p;
}

std::size_t bytesOf (int frames)
{
    return std::size_t (frames) * 2 * sizeof (float);
}

// Huge pages for a new big buffer before it is written: a 4 KB page fault
// each 1024 samples was most of the time spent filling it.
void adviseHugePages (const juce::AudioBuffer<float>& audio)
{
    const auto pageSize = std::uintptr_t (::sysconf (_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t> (audio.getReadPointer (0));
    const auto last = reinterpret_cast<std::uintptr_t> (audio.getReadPointer (1) + audio.getNumSamples());
    const auto begin = (first + pageSize - 1) & ~(pageSize - 1);
    const auto end = last & ~(pageSize - 1);
    if (end > begin)
        ::madvise (reinterpret_cast<void*> (begin), end - begin, MADV_HUGEPAGE);
}

// The few samples each channel is rounded up by read as zeros, as in a
// new buffer, whatever a longer track left there.
void clearPadding (juce::AudioBuffer<float>& audio)
{
    const int frames = audio.getNumSamples();
    const auto padding = int (audio.getReadPointer (1) - audio.getReadPointer (0)) - frames;
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (audio.getWritePointer (c) + frames, padding);
}

} // namespace

bool size (juce::AudioBuffer<float>& audio, int frames)
{
    if (bytesOf (frames) >= kOwnMappingBytes)
    {
        auto& p = pool();
        const std::lock_guard<std::mutex> hold (p.lock);
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
            if (it->getNumSamples() >= frames && it->getNumSamples() < 2 * std::int64_t (frames))
            {
                audio = std::move (*it);
                p.kept.erase (it);
                audio.setSize (2, frames, false, false, true);
                clearPadding (audio);
                return false;
            }
    }

    // calloc of a fresh mapping writes nothing: its pages read as zeros.
    audio.setSize (2, frames, false, true, false);
    if (bytesOf (frames) >= kOwnMappingBytes)
        adviseHugePages (audio);
    return true;
}

void giveBack (juce::AudioBuffer<float>& audio)
{
    const auto bytes = bytesOf (audio.getNumSamples());
    if (audio.getNumChannels() != 2 || bytes < kOwnMappingBytes || bytes > kMostBytes)
        return;
    auto& p = pool();
    const std::lock_guard<std::mutex> hold (p.lock);
    if (p.kept.size() < kKept)
    {
        p.kept.reserve (kKept);
        p.kept.push_back (std::move (audio));
    }
}

void drop()
{
    std::vector<juce::AudioBuffer<float>> freed;
    {
        auto& p = pool();
        const std::lock_guard<std::mutex> hold (p.lock);
        freed.swap (p.kept);
    }
}

} // namespace corandel::bufferpool
