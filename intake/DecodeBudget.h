#pragma once

#include <cstdint>
#include <optional>

namespace corandel::decodebudget
{
// The decoded audio every live track holds, together, whichever thread
// decoded it: the analyser and two loaders may decode at once, a 45-minute
// file at 192 kHz alone is 4 GB, and a failed allocation on a worker would
// end the program. A track that would not fit is refused before it is sized.

// A share of the budget, given back when it goes.
class Hold
{
public:
    Hold() = default;
    Hold (Hold&& other) noexcept;
    Hold& operator= (Hold&& other) noexcept;
    // A copy of a track is no decode and holds nothing.
    Hold (const Hold&) noexcept {}
    Hold& operator= (const Hold& other) noexcept
    {
        if (this != &other)
            *this = Hold();
        return *this;
    }
    ~Hold();

    std::uint64_t bytes() const noexcept { return held; }

private:
    friend std::optional<Hold> take (std::uint64_t bytes);
    explicit Hold (std::uint64_t bytes) noexcept : held (bytes) {}
    std::uint64_t held = 0;
};

// A hold of `bytes`, or nothing when they don't fit beside those held.
std::optional<Hold> take (std::uint64_t bytes);

// What all holds together may reach: half the machine's memory.
std::uint64_t limit();
// What the holds alive have now.
std::uint64_t inUse();
} // namespace corandel::decodebudget
