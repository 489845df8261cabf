#ifndef TALLY_MESSAGES_H
#define TALLY_MESSAGES_H

#include <cstdarg>
#include <cstdio>
#include <string>

// Where a run's messages go, and the record of the errors it reported on its data. Messages go
// to standard output; while the data file goes to standard output they go to standard error, so
// that the data stream carries only data. Every message of the library and the tools is printed
// through here.

// Prints a message (printf's format) where messages go.
int msg_printf(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

int msg_vprintf(const char *fmt, va_list ap);

// Appends the formatted text (printf's format) to out; returns its length, as vsnprintf does.
int append_formatted(std::string *out, const char *fmt, va_list ap);

// msg_printf for an error on the data that the run survives (a word that did not convert, a
// line cut, a division by zero ...): also records it, so that the run ends with status 2.
int data_error(const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// While this thread converts a piece of the input ahead of its turn, its messages are held back
// unprinted and unrecorded: they only mark the piece, which is done again in order. Returns
// whether a message came since the last call (or since holding began); 'hold' false ends it.
void messages_hold_in_thread(bool hold);
bool messages_came_in_thread();

// Whether data_error was called in this process; how many times.
bool data_errors_reported();
long data_errors_count();

// For a program that embeds the library: every message from now on is handed to sink (its text
// as it would be printed, and context) instead of being printed; a null sink restores the
// streams. Not for the tools.
using MessageSink = void (*)(const char *text, void *context);
void messages_to_sink(MessageSink sink, void *context);

// Sends every message from now on to standard error: the data file goes to standard output.
void messages_to_stderr();

// Holds the messages back until it is known where the data goes, which the command line tells
// only when it has been read. messages_to_stdout and messages_to_stderr print what was held, in
// order; an end of the run (msg_flush, msg_exit) before that sends it where messages_default
// last said (standard output at first).
void messages_hold();
void messages_default(bool to_stderr);
void messages_to_stdout();

// Whether messages go to standard error.
bool messages_on_stderr();

// Flushes the messages (what was held goes where messages_default said).
void msg_flush();

// Names the tool for the line msg_stdout_written prints; stdout_closed: standard output was
// closed when the run began (guard_standard_streams).
void messages_for_tool(const char *tool, bool stdout_closed);

// Flushes standard output and returns whether it took everything printed on it. When it did not
// (full, closed, a reader gone) and the messages were meant for it, prints "ERROR <tool>: Can't
// write standard output." on standard error, once in a run.
bool msg_stdout_written();

// msg_flush, then ends the process with status (1 when standard output lost what it was given,
// see msg_stdout_written).
[[noreturn]] void msg_exit(int status);

#endif
