/*
 * One atomic total counts the decoded bytes held across all threads: take adds to it, and a Hold
 * subtracts its share when destroyed or overwritten.
 */
#include "intake/DecodeBudget.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace corandel::decodebudget
{
namespace
{
    std::atomic<std::uint64_t> used { 0 };

    void giveBack (std::uint64_t bytes) noexcept
    {
        if (bytes > 0)
            used.fetch_sub (bytes);
    }
} // namespace

Hold::Hold (Hold&& other) noexcept : held (other.held)
{
    // Emptied, or both destructors would give back the same bytes.
    other.held = 0;
}

Hold& Hold::operator= (Hold&& other) noexcept
{
    if (this != &other)
    {
        giveBack (held);
        held = other.held;
        other.held = 0;
    }
    return *this;
}

Hold::~Hold()
{
    giveBack (held);
}

std::uint64_t limit()
{
    // A machine reporting under 1024 MB still gets a limit of 512 MB.
    static const std::uint64_t most = std::uint64_t (std::max (1024, juce::SystemStats::getMemorySizeInMegabytes())) * 1024 * 1024 / 2;
    return most;
}

std::uint64_t inUse()
{
    return used.load();
}

std::optional<Hold> take (std::uint64_t bytes)
{
    const auto most = limit();
    auto now = used.load();
    do
    {
        // Testing bytes first keeps the subtraction from wrapping; a failed exchange reloads now,
        // so the fit is checked again.
        if (bytes > most || now > most - bytes)
            return std::nullopt;
    } while (! used.compare_exchange_weak (now, now + bytes));
    return Hold (bytes);
}
} // namespace corandel::decodebudget
