#ifndef TALLY_STDFDS_H
#define TALLY_STDFDS_H

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// A tool started with standard input, output or error closed would hand that descriptor to the
// next file it opens, and text meant for standard output could land in an output file. Each
// closed one is pointed at /dev/null instead. Returns whether standard output was closed: the run
// must then end with status 1, since nothing it printed was seen. Header-only, so a tool that
// links nothing of the suite can use it too.
inline bool guard_standard_streams()
{
    bool stdout_closed = false;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == 1)
            stdout_closed = true;
        // The lowest free descriptor is fd itself, as the ones below it are open by now.
        int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got != fd)
            _exit(1);
    }
    return stdout_closed;
}

#endif
