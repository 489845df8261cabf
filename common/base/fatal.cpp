#include "base/fatal.h"

#include <cstdarg>

#include "base/messages.h"

// The end of every fatal message: its tail, then the messages flushed and the status.
[[noreturn]] static void end_run(const char *tail)
{
    msg_printf("%s", tail);
    msg_exit(1);
}

void fatal(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    msg_vprintf(fmt, ap);
    va_end(ap);
    end_run("\n");
}

void fatal_as_written(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    msg_vprintf(fmt, ap);
    va_end(ap);
    end_run("");
}
