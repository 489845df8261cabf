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

// Flushes standard output and returns whether it took everything printed on it; closed: it was
// closed when the run began.
inline bool stdout_took_all(bool closed)
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout) && !closed;
}

// The one line that tells a user why a run whose messages went to a lost standard output failed:
// standard error is all that is left to say it on.
inline void say_stdout_lost(const char *tool)
{
    if (tool)
        std::fprintf(stderr, "ERROR %s: Can't write standard output.\n", tool);
    else
        std::fputs("ERROR: Can't write standard output.\n", stderr);
    std::fflush(stderr);
}

#endif
