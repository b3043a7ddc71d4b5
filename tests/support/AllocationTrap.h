#pragma once

#include <cstddef>

namespace corandel::test
{

// Counts calls of the global operator new and delete made on the thread that
// armed the trap, while it is armed. Render tests arm it around the audio
// thread's work and expect both counts to stay at zero.
class AllocationTrap
{
public:
    AllocationTrap();   // arms it on the calling thread
    ~AllocationTrap();  // disarms it

    AllocationTrap (const AllocationTrap&) = delete;
    AllocationTrap& operator= (const AllocationTrap&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;
    void disarm();

private:
    bool armed = true;
};

} // namespace corandel::test
