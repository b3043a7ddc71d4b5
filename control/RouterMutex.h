#pragma once

#include <pthread.h>

namespace corandel
{

// A recursive mutex with priority inheritance: the MIDI thread, which the
// system may run at a high priority, must never be held up behind a
// low-priority holder. Usable with std::lock_guard and std::unique_lock.
class RouterMutex
{
public:
    RouterMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init (&attributes);
        pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
        priorityInheritance = pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) == 0
                              && pthread_mutex_init (&mutex, &attributes) == 0;
        if (! priorityInheritance)
        {
            // A system without priority inheritance still gets a recursive mutex.
            pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_NONE);
            pthread_mutex_init (&mutex, &attributes);
        }
        pthread_mutexattr_destroy (&attributes);
    }

    ~RouterMutex() { pthread_mutex_destroy (&mutex); }

    RouterMutex (const RouterMutex&) = delete;
    RouterMutex& operator= (const RouterMutex&) = delete;

    void lock() { pthread_mutex_lock (&mutex); }
    bool try_lock() { return pthread_mutex_trylock (&mutex) == 0; }
    void unlock() { pthread_mutex_unlock (&mutex); }

    // False only where the system refused priority inheritance.
    bool inheritsPriority() const { return priorityInheritance; }

private:
    pthread_mutex_t mutex;
    bool priorityInheritance = false;
};

} // namespace corandel
