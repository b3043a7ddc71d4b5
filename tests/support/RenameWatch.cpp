/*
 * Stands in for the C library's rename, counting calls made while a mutex is watched, then
 * forwards to the real one.
 */
#include "support/RenameWatch.h"

#include <dlfcn.h>

#include <thread>

namespace corandel::test
{
std::atomic<RouterMutex*> watchedMutex { nullptr };
std::atomic<int> renamesSeen { 0 }, renamesUnderTheMutex { 0 };
} // namespace corandel::test

extern "C" int rename (const char* from, const char* to) noexcept
{
    using Rename = int (*) (const char*, const char*);
    static const auto real = reinterpret_cast<Rename> (dlsym (RTLD_NEXT, "rename"));
    using namespace corandel::test;
    if (auto* mutex = watchedMutex.load())
    {
        bool free = false;
        // Tried from another thread, as the caller may hold the mutex itself; join() settles the
        // answer before renaming.
        std::thread ([&] {
            free = mutex->try_lock();
            if (free)
                mutex->unlock();
        }).join();
        ++renamesSeen;
        if (! free)
            ++renamesUnderTheMutex;
    }
    return real (from, to);
}
