#include "base/fatal.h"

#include <cstdarg>
#include <string>

#include "base/messages.h"

// The end of every fatal message: its tail, then the messages flushed and the status.
[[noreturn]] static void end_run(const char *tail)
{
    msg_printf("%s", tail);
    msg_exit(1);
}

static FatalHook hook = nullptr;

void set_fatal_hook(FatalHook to) { hook = to; }

// A fatal message goes to the hook, when there is one, and never comes back from it; else it
// is printed and the run ends.
[[noreturn]] static void end_fatal(const std::string &hooked, const char *tail)
{
    if (hook)
        hook(hooked.c_str());
    end_run(tail);
}

void fatal(const char *fmt, ...)
{
    std::string hooked;
    va_list ap;
    va_start(ap, fmt);
    hook ? append_formatted(&hooked, fmt, ap) : msg_vprintf(fmt, ap);
    va_end(ap);
    end_fatal(hooked, "\n");
}

void fatal_as_written(const char *fmt, ...)
{
    std::string hooked;
    va_list ap;
    va_start(ap, fmt);
    hook ? append_formatted(&hooked, fmt, ap) : msg_vprintf(fmt, ap);
    va_end(ap);
    end_fatal(hooked, "");
}
