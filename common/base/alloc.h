#ifndef TALLY_BASE_ALLOC_H
#define TALLY_BASE_ALLOC_H

#include <cstddef>

// Checked allocation: memory that a run cannot go on without, or the run ends.

// A zeroed block of count entries of size bytes. A count that is negative, or more than the
// machine's memory holds, or a block that cannot be had ends the run with
// "ERROR <tool>: No memory." and exit status 1.
void *checked_zeroed(const char *tool, long long count, size_t size);

// An uninitialised block of bytes (at least one); ends the run as checked_zeroed does when it
// cannot be had.
void *checked_malloc(const char *tool, size_t bytes);

#endif
