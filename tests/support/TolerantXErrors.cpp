// QB4T7 — dynamics compressor plug-in by Ostrevane. GPL-3.0-or-later.
#include "TolerantXErrors.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace qb4t7::test
{
void installTolerantXErrorHandler()
{
#if defined(__linux__)
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    // The library stays loaded: the handler is in use for the rest of the process.
    if (auto* const x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* const setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
            setErrorHandler ([] (void*, void*)
                             { return 0; });
#endif
}
} // namespace qb4t7::test
