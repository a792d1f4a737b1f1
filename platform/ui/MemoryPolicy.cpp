#include "platform/ui/MemoryPolicy.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ApplyMemoryPolicy()
{
#if defined(__GLIBC__)
    // Fixed values also end the library's own raising of both limits as blocks come and go.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
