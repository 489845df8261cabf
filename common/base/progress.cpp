#include "base/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/messages.h"

namespace {

typedef std::chrono::steady_clock Clock;

// The least time between two drawings of the line.
constexpr double kRedraw = 0.1;
// The looks at the clock a job gets at first, before its pace is known; then about one look
// every kLookEvery seconds.
constexpr long long kFirstLooks = 10000;
constexpr double kLookEvery = 0.05;
constexpr int kLongestLine = 160;

enum Mode { AUTO, ALWAYS, NEVER };

struct Meter {
    // Read by every thread that adds.
    std::atomic<bool> on{false};
    std::atomic<long long> done{0};
    std::atomic<long long> next_look{0};
    std::atomic<bool> shown{false};
    // The starting thread's.
    std::thread::id owner;
    const char *doing = "";
    ProgressUnit unit = PROGRESS_STEPS;
    long long count = 0, first = 0;
    double work = 0, work_done = 0;
    Clock::time_point start, drawn;
    bool ever_drawn = false;
    // Guards the line on the terminal: its length, the drawing and the erasing.
    std::mutex line_lock;
    int length = 0;
};

Meter meter;
double delay = 1;

Mode mode()
{
    static const Mode m = [] {
        const char *v = std::getenv("TALLY_PROGRESS");
        if (const char *d = std::getenv("TALLY_PROGRESS_DELAY")) {
            char *end;
            double s = std::strtod(d, &end);
            if (end != d && s >= 0)
                delay = s;
        }
        if (v && std::strcmp(v, "0") == 0)
            return NEVER;
        if (v && std::strcmp(v, "1") == 0)
            return ALWAYS;
        return AUTO;
    }();
    return m;
}

// Whether a person looks at standard error: it is a terminal, and the data do not go to the same
// terminal, where the line would run into them.
bool looked_at()
{
    switch (mode()) {
    case NEVER:
        return false;
    case ALWAYS:
        return true;
    default:
        return isatty(2) && !(messages_on_stderr() && isatty(1));
    }
}

const char *program_name()
{
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return nullptr;
#endif
}

int terminal_width()
{
    struct winsize w;
    if (ioctl(2, TIOCGWINSZ, &w) == 0 && w.ws_col > 1)
        return w.ws_col - 1 < kLongestLine ? w.ws_col - 1 : kLongestLine;
    return 79;
}

void erase_locked()
{
    if (meter.length > 0) {
        char blank[kLongestLine + 3];
        blank[0] = '\r';
        std::memset(blank + 1, ' ', static_cast<size_t>(meter.length));
        blank[meter.length + 1] = '\r';
        std::fwrite(blank, 1, static_cast<size_t>(meter.length) + 2, stderr);
        std::fflush(stderr);
        meter.length = 0;
    }
    meter.shown.store(false, std::memory_order_relaxed);
}

void draw(double fraction, double left)
{
    char line[kLongestLine + 1];
    progress_line(line, terminal_width(), program_name(), meter.doing, meter.unit,
                  meter.done.load(std::memory_order_relaxed), meter.count, fraction, left);
    std::lock_guard<std::mutex> hold(meter.line_lock);
    int n = static_cast<int>(std::strlen(line));
    // What went to standard output before the line stays ahead of it on the terminal.
    if (!messages_on_stderr())
        std::fflush(stdout);
    char text[2 * kLongestLine + 3];
    int at = 0;
    text[at++] = '\r';
    std::memcpy(text + at, line, static_cast<size_t>(n));
    at += n;
    // A shorter line covers what is left of the longer one before it.
    for (int i = n; i < meter.length; i++)
        text[at++] = ' ';
    std::fwrite(text, 1, static_cast<size_t>(at), stderr);
    std::fflush(stderr);
    meter.length = n > meter.length ? n : meter.length;
    meter.shown.store(true, std::memory_order_relaxed);
}

// The starting thread's look at the clock, once the count has passed next_look.
void look()
{
    if (std::this_thread::get_id() != meter.owner)
        return;
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - meter.start).count();
    const long long done = meter.done.load(std::memory_order_relaxed);
    double fraction = meter.work > 0 ? meter.work_done / meter.work
                      : meter.count > 0 ? static_cast<double>(done) / static_cast<double>(meter.count)
                                        : 0;
    // The pace of this run so far, from what it had done when it started.
    const double start_fraction = meter.work > 0 || meter.count <= 0
                                      ? 0
                                      : static_cast<double>(meter.first) / static_cast<double>(meter.count);
    const double moved = fraction - start_fraction;
    const double left = moved > 0 ? elapsed * (1 - fraction) / moved : -1;
    // The next look after about kLookEvery seconds of units at this pace.
    long long step = meter.count / kFirstLooks;
    if (elapsed > 0 && done > meter.first)
        step = static_cast<long long>(static_cast<double>(done - meter.first) / elapsed * kLookEvery);
    meter.next_look.store(done + (step > 0 ? step : 1), std::memory_order_relaxed);

    if (fraction >= 1)
        return;
    // A job shows once it is seen to take longer than the delay, or looks like doing so; a line
    // erased for a message comes back no sooner than a redraw.
    bool long_job = elapsed >= delay || (elapsed >= delay / 4 && left >= 0 && elapsed + left >= delay);
    if (!long_job || (meter.ever_drawn && std::chrono::duration<double>(now - meter.drawn).count() < kRedraw))
        return;
    meter.drawn = now;
    meter.ever_drawn = true;
    draw(fraction, left);
}

void erase_at_exit() { progress_erase(); }

// "1.2 GB": n bytes in the unit that suits `scale` bytes.
void format_bytes(char *out, size_t size, long long n, long long scale)
{
    static const char *const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    int u = 0;
    double div = 1;
    while (u < 4 && static_cast<double>(scale) >= 1000 * div) {
        div *= 1000;
        u++;
    }
    if (u == 0)
        std::snprintf(out, size, "%lld %s", n, kUnits[u]);
    else
        std::snprintf(out, size, "%.1f %s", static_cast<double>(n) / div, kUnits[u]);
}

}  // namespace

void progress_start(const char *doing, ProgressUnit unit, long long count, long long done, double work)
{
    if (!looked_at() || count <= 0)
        return;
    static std::once_flag at_exit;
    std::call_once(at_exit, [] { std::atexit(erase_at_exit); });
    meter.owner = std::this_thread::get_id();
    meter.doing = doing;
    meter.unit = unit;
    meter.count = count;
    meter.first = done;
    meter.work = work;
    meter.work_done = 0;
    meter.ever_drawn = false;
    meter.start = Clock::now();
    meter.done.store(done, std::memory_order_relaxed);
    long long step = count / kFirstLooks;
    meter.next_look.store(done + (step > 0 ? step : 1), std::memory_order_relaxed);
    meter.on.store(true, std::memory_order_release);
}

void progress_start_reading(FILE *fp)
{
    if (!looked_at())
        return;
    struct stat st;
    const long at = std::ftell(fp);
    if (at >= 0 && fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > at)
        progress_start("reading", PROGRESS_BYTES, static_cast<long long>(st.st_size), at);
}

bool progress_on() { return meter.on.load(std::memory_order_relaxed); }

void progress_at(long long done, double work_done)
{
    if (!meter.on.load(std::memory_order_relaxed) || std::this_thread::get_id() != meter.owner)
        return;
    meter.done.store(done, std::memory_order_relaxed);
    meter.work_done = work_done;
    if (done >= meter.next_look.load(std::memory_order_relaxed))
        look();
}

void progress_add(long long units)
{
    if (!meter.on.load(std::memory_order_relaxed))
        return;
    long long done = meter.done.fetch_add(units, std::memory_order_relaxed) + units;
    if (done >= meter.next_look.load(std::memory_order_relaxed))
        look();
}

void progress_look()
{
    if (meter.on.load(std::memory_order_relaxed) &&
        meter.done.load(std::memory_order_relaxed) >= meter.next_look.load(std::memory_order_relaxed))
        look();
}

void progress_end()
{
    if (!meter.on.load(std::memory_order_relaxed))
        return;
    meter.on.store(false, std::memory_order_relaxed);
    progress_erase();
}

void progress_erase()
{
    if (!meter.shown.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> hold(meter.line_lock);
    erase_locked();
}

void progress_line(char *line, int width, const char *name, const char *doing, ProgressUnit unit,
                   long long done, long long count, double fraction, double left)
{
    char far[64], a[24], b[24], time[40];
    switch (unit) {
    case PROGRESS_STEPS:
        std::snprintf(far, sizeof far, "step %lld of %lld", done, count);
        break;
    case PROGRESS_ENTRIES:
        std::snprintf(far, sizeof far, "%lld of %lld entries", done, count);
        break;
    case PROGRESS_BYTES:
        format_bytes(a, sizeof a, done, count);
        format_bytes(b, sizeof b, count, count);
        std::snprintf(far, sizeof far, "%s of %s", a, b);
        break;
    }
    if (left < 0) {
        std::snprintf(time, sizeof time, "time left not known yet");
    } else {
        long long s = static_cast<long long>(left + 0.5);
        if (s < 100)
            std::snprintf(time, sizeof time, "about %lld s left", s);
        else if (s < 6000)
            std::snprintf(time, sizeof time, "about %lld min %02lld s left", s / 60, s % 60);
        else
            std::snprintf(time, sizeof time, "about %lld h %02lld min left", s / 3600, s / 60 % 60);
    }
    int percent = static_cast<int>(fraction * 100);
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    char whole[256];
    std::snprintf(whole, sizeof whole, "%s%s%s, %s, %d%%, %s", name ? name : "", name ? ": " : "", doing, far,
                  percent, time);
    if (width > kLongestLine)
        width = kLongestLine;
    if (width < 0)
        width = 0;
    size_t n = std::strlen(whole);
    n = n < static_cast<size_t>(width) ? n : static_cast<size_t>(width);
    std::memcpy(line, whole, n);
    line[n] = '\0';
}
