#include "app/QuietJack.h"

#include <dlfcn.h>

namespace corandel
{
namespace
{
using Handler = void (*) (const char*);
using SetHandler = void (*) (Handler);

void dropText (const char*) {}

void setHandler (void* library, const char* name)
{
    if (auto* set = reinterpret_cast<SetHandler> (::dlsym (library, name)))
        set (dropText);
}
} // namespace

void quietJack()
{
    // The same names JUCE opens; the library stays loaded for JUCE's use.
    void* library = ::dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        library = ::dlopen ("libjack.so", RTLD_LAZY);
    if (library == nullptr)
        return;
    setHandler (library, "jack_set_error_function");
    setHandler (library, "jack_set_info_function");
}

} // namespace corandel
