#include "base/alloc.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "base/fatal.h"

// More than the machine's memory is refused before the asking: the system may grant it and
// end the run half-way when the pages are used.
static bool fits_memory(unsigned long long bytes)
{
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    return pages <= 0 || page_size <= 0 ||
           bytes / static_cast<unsigned long long>(page_size) < static_cast<unsigned long long>(pages);
}

void *checked_zeroed(const char *tool, long long count, size_t size)
{
    // calloc(0) may give null; one spare entry keeps null meaning failure.
    bool sane = count >= 0 && static_cast<unsigned long long>(count) < SIZE_MAX / size - 1 &&
                fits_memory((static_cast<unsigned long long>(count) + 1) * size);
    void *block = sane ? std::calloc(static_cast<size_t>(count) + 1, size) : nullptr;
    if (!block)
        fatal("ERROR %s: No memory.", tool);
    return block;
}

void *checked_malloc(const char *tool, size_t bytes)
{
    void *p = std::malloc(bytes ? bytes : 1);
    if (!p)
        fatal("ERROR %s: No memory.", tool);
    return p;
}
