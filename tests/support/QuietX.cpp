#include "support/QuietX.h"

#include <cstdlib>
#include <dlfcn.h>

namespace corandel::test
{
namespace
{
using Handler = int (*) (void*, void*);
using SetHandler = Handler (*) (Handler);

int ignore (void*, void*) { return 0; }
} // namespace

void quietXErrors()
{
    // Looked up at run time: JUCE loads libX11 itself, the tests don't link it.
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set (&ignore);
}

bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

} // namespace corandel::test
