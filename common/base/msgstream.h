#ifndef TALLY_MSGSTREAM_H
#define TALLY_MSGSTREAM_H

#include <cstdio>

// The one switch for where a run's messages go: standard output, or standard error while the data
// file goes to standard output ("-"), so that the data stream carries only data. Header-only, so
// that wavemaker, which links nothing of the library, decides it the same way as every other tool.
inline FILE *message_stream(bool data_on_stdout)
{
    return data_on_stdout ? stderr : stdout;
}

#endif
