#ifndef TALLY_FATAL_H
#define TALLY_FATAL_H

// The one way a fatal error ends a run of the library's tools: the message where messages go
// (messages.h), flushed, then exit status 1.

// Prints the formatted text and a line break, flushes and exits 1.
[[noreturn]] void fatal(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// fatal for a message that ends as it is written, with no line break added.
[[noreturn]] void fatal_as_written(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// For a program that embeds the library (the Python module): from now on a fatal error hands its
// message, as it would be printed but for fatal's added line break, to hook instead of printing
// it and ending the process. The hook must not return: it throws or jumps. Null restores the
// tools' way. Not for the tools.
using FatalHook = void (*)(const char *message);
void set_fatal_hook(FatalHook hook);

#endif
