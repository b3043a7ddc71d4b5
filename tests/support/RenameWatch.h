#pragma once

#include "control/RouterMutex.h"

#include <atomic>

namespace corandel::test
{
// While set, every file put in place by rename (files are replaced whole by
// renaming a temporary file onto them) is checked: could another thread take
// this mutex at that moment? The test binaries stand between the program and
// the C library's rename for this.
extern std::atomic<RouterMutex*> watchedMutex;
extern std::atomic<int> renamesSeen, renamesUnderTheMutex;
} // namespace corandel::test
