#ifndef TALLY_KERNELS_LINERUNS_H
#define TALLY_KERNELS_LINERUNS_H

#include <cstddef>

// Counting the plain data lines of a piece of a file in memory.

// From a line start s among `size` bytes, a run of whole lines that each start with a byte other
// than ' ', '\t', ',', '(', ')', '!', '\r' and '\n' (so each is a data line), at most `most` of
// them; the run may end sooner, before any such line. Returns the bytes of the run (just past its
// last line break) and puts its lines in *lines; sets *long_line when one of them holds more than
// `longest` bytes before its break.
size_t plain_line_run(const char *s, size_t size, int most, int longest, int *lines, bool *long_line);

#endif
