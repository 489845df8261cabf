#include "base/messages.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "base/msgstream.h"
#include "base/progress.h"

namespace {

enum Where { TO_STDOUT, TO_STDERR, HELD };
Where where = TO_STDOUT;
std::string held;
Where held_default = TO_STDOUT;
long data_errors = 0;
MessageSink sink = nullptr;
void *sink_context = nullptr;
const char *tool_name = nullptr;
bool stdout_closed = false;
bool stdout_loss_told = false;
// Per thread: whether its messages are held back, and whether one came.
thread_local bool thread_held = false;
thread_local bool thread_came = false;

void release(Where to)
{
    where = to;
    if (!held.empty()) {
        progress_erase();
        std::fwrite(held.data(), 1, held.size(), message_stream(to == TO_STDERR));
        held.clear();
    }
}

}  // namespace

int append_formatted(std::string *out, const char *fmt, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    if (n > 0) {
        size_t at = out->size();
        out->resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&(*out)[at], static_cast<size_t>(n) + 1, fmt, again);
        out->resize(at + static_cast<size_t>(n));
    }
    va_end(again);
    return n;
}

int msg_vprintf(const char *fmt, va_list ap)
{
    if (thread_held) {
        thread_came = true;
        return 0;
    }
    if (sink) {
        std::string text;
        int n = append_formatted(&text, fmt, ap);
        if (n > 0)
            sink(text.c_str(), sink_context);
        return n;
    }
    if (where != HELD) {
        // A meter's line on the terminal goes before anything is printed.
        progress_erase();
        return std::vfprintf(message_stream(where == TO_STDERR), fmt, ap);
    }
    return append_formatted(&held, fmt, ap);
}

int msg_printf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = msg_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

int data_error(const char *fmt, ...)
{
    if (!thread_held)
        data_errors++;
    va_list ap;
    va_start(ap, fmt);
    int n = msg_vprintf(fmt, ap);
    va_end(ap);
    return n;
}

bool data_errors_reported() { return data_errors > 0; }

long data_errors_count() { return data_errors; }

void messages_to_sink(MessageSink to, void *context)
{
    sink = to;
    sink_context = context;
}

void messages_hold_in_thread(bool hold)
{
    thread_held = hold;
    thread_came = false;
}

bool messages_came_in_thread()
{
    bool came = thread_came;
    thread_came = false;
    return came;
}

void messages_to_stderr()
{
    // What went to standard output before stays ahead of what follows.
    std::fflush(stdout);
    release(TO_STDERR);
}

void messages_hold()
{
    if (where == TO_STDOUT)
        where = HELD;
}

void messages_default(bool to_stderr) { held_default = to_stderr ? TO_STDERR : TO_STDOUT; }

void messages_to_stdout()
{
    if (where == HELD)
        release(TO_STDOUT);
}

bool messages_on_stderr() { return where == TO_STDERR; }

void msg_flush()
{
    if (where == HELD)
        release(held_default);
    std::fflush(message_stream(where == TO_STDERR));
}

void messages_for_tool(const char *tool, bool closed)
{
    tool_name = tool;
    stdout_closed = closed;
}

bool msg_stdout_written()
{
    if (stdout_took_all(stdout_closed))
        return true;
    // With the data on standard output its own write error says it, on standard error already.
    if (where != TO_STDERR && !stdout_loss_told) {
        stdout_loss_told = true;
        progress_erase();
        say_stdout_lost(tool_name);
    }
    return false;
}

void msg_exit(int status)
{
    msg_flush();
    std::exit(msg_stdout_written() ? status : 1);
}
