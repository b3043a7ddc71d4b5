/*
 * Replaces the global operator new and delete of the whole test binary, passing them on to malloc,
 * aligned_alloc and free. The three helpers count a call when the calling thread has its trap
 * armed. AllocationTrap switches that flag and reads the counters, which belong to the thread and
 * not to the object.
 */
#include "support/AllocationTrap.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool trapArmed = false;
thread_local std::size_t trapAllocations = 0;
thread_local std::size_t trapFrees = 0;

void* allocate (std::size_t size)
{
    if (trapArmed)
        ++trapAllocations;
    // malloc (0) may return null, but operator new must not.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (trapArmed)
        ++trapAllocations;
    auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 = 32.
    size = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, size == 0 ? align : size))
        return p;
    throw std::bad_alloc();
}

void release (void* p)
{
    // Deleting null frees nothing and is not counted.
    if (p == nullptr)
        return;
    if (trapArmed)
        ++trapFrees;
    // free takes memory from both malloc and aligned_alloc, so the delete operators can share this
    // function.
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

namespace corandel::test
{
AllocationTrap::AllocationTrap()
{
    // Zeroed before arming, so a trap counts from its own start.
    trapAllocations = 0;
    trapFrees = 0;
    trapArmed = true;
}

AllocationTrap::~AllocationTrap() { disarm(); }

void AllocationTrap::disarm()
{
    trapArmed = false;
    armed = false;
}

// Still readable after disarm(), but on the arming thread: another thread would read its own
// counters.
std::size_t AllocationTrap::allocations() const { return trapAllocations; }
std::size_t AllocationTrap::frees() const { return trapFrees; }
} // namespace corandel::test
