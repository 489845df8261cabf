#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The end of every fatal message: its tail, the flush, the status.
[[noreturn]] static void end_run(const char *tail)
{
    std::fputs(tail, stdout);
    std::fflush(stdout);
    std::exit(1);
}

void fatal(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    end_run("\n");
}

void fatal_as_written(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    end_run("");
}
