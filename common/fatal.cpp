#include "fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

[[noreturn]] static void end_run(const char *fmt, va_list ap, bool line_break)
{
    std::vprintf(fmt, ap);
    if (line_break)
        std::putchar('\n');
    std::fflush(stdout);
    std::exit(1);
}

void fatal(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    end_run(fmt, ap, true);
}

void fatal_as_written(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    end_run(fmt, ap, false);
}
