#include "numio.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kernels/bytescan.h"
#include "text/bytesink.h"
#include "text/outprintf.h"

// out_printf: the tools' one formatted writer, printf's bytes by the number writers of
// numprint.cpp, straight into the sink's room where it has some.

namespace {

constexpr size_t kOutSize = 1024;

// Most texts copied are words of a few dozen bytes at most. A memcpy of unknown length is
// compiled to a string move here, whose start-up costs more than such a copy, so the copy
// is done in fixed-size pieces, the last one overlapping the one before it.
inline void copy_bytes(char *to, const char *s, size_t n)
{
    if (n < 8) {
        for (size_t i = 0; i < n; i++)
            to[i] = s[i];
        return;
    }
    if (n <= 16) {
        uint64_t a, b;
        std::memcpy(&a, s, 8);
        std::memcpy(&b, s + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
        return;
    }
    char piece[16];
    size_t i = 0;
    for (; n - i > 16; i += 16) {
        std::memcpy(piece, s + i, 16);
        std::memcpy(to + i, piece, 16);
    }
    std::memcpy(piece, s + n - 16, 16);
    std::memcpy(to + n - 16, piece, 16);
}

// Hands text that is not put straight into the room to the sink. fwrite counts a write that
// failed while flushing a line-buffered stream as done, where fprintf reports it; fputs reports
// it too, so text without a NUL byte goes that way. Returns whether it all went.
bool put_text(StreamOut out, char *s, size_t n, bool nul_inside)
{
    if (nul_inside)
        return stream_write(s, n, out.fp) == n;
    char kept = s[n];
    s[n] = '\0';
    bool went = stream_puts(s, out.fp) != EOF;
    s[n] = kept;
    return went;
}

bool put_text(MemoryOut out, char *s, size_t n, bool)
{
    return sink_write(out.s, s, n) == n;
}

// The C library's printf into the sink, for what out_printf does not format itself.
int print_rest(StreamOut out, const char *fmt, va_list ap)
{
    return std::vfprintf(out.fp, fmt, ap);
}

int print_rest(MemoryOut out, const char *fmt, va_list ap)
{
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    if (n >= 0) {
        BufferRoom room = out.room(static_cast<size_t>(n) + 1);
        if (room.end - room.begin > n) {
            std::vsnprintf(room.begin, static_cast<size_t>(n) + 1, fmt, again);
            out.advance(room.begin + n);
        } else {
            out.s->failed = true;
            n = -1;
        }
    }
    va_end(again);
    return n;
}

// Collects the text of one call and hands it to the sink in as few writes as it can. Where the
// sink has room (a stream's own buffer, when it is visible; a memory sink always), the text is
// put straight into it, as putc_unlocked does (glibc leaves no room in the buffer of a
// line-buffered or unbuffered stream, so those always take the fwrite road).
template <class Out> struct OutBuffer {
    Out out;
    char *begin, *at, *end;
    bool direct;  // begin..end lies in the sink's room
    long total;
    bool failed;
    bool has_nul;  // a %c wrote a NUL byte into the text
    char text[kOutSize + 1];

    explicit OutBuffer(Out to) : out(to), total(0), failed(false), has_nul(false)
    {
        BufferRoom room = out.room(kOutSize);
        direct = room.end - room.begin >= static_cast<ptrdiff_t>(kOutSize);
        if (direct) {
            begin = at = room.begin;
            end = room.end;
            return;
        }
        begin = at = text;
        end = text + kOutSize;
    }
    // Hands what was collected to the sink, for good: the call's last step.
    void finish()
    {
        size_t used = static_cast<size_t>(at - begin);
        total += static_cast<long>(used);
        if (direct)
            out.advance(at);
        else if (used > 0 && !put_text(out, begin, used, has_nul))
            failed = true;
    }
    // The same, to go on collecting: from here on in text.
    void flush()
    {
        finish();
        direct = false;
        begin = at = text;
        end = text + kOutSize;
        has_nul = false;
    }
    // Forgets the text collected so far (nothing of it reached the sink).
    void discard()
    {
        direct = false;
        begin = at = text;
        end = text + kOutSize;
        has_nul = false;
    }
};

// What format_into returns when the whole call is to be printed by the C library's printf.
constexpr int kWholeCallToPrintf = -2;

// One pass over fmt: literal bytes and the bare conversions d, i, e, f, g, s, c and %% (no flag,
// width, precision or length) are formatted here. Any other conversion goes to printf: the
// whole call when nothing of it has reached the sink yet (kWholeCallToPrintf: the caller starts
// its list again), else the rest of fmt with the arguments not yet taken (the text before it
// is written first, so the bytes stay in order). Made once for each form of sink, and put whole
// into each writer below, as the one writer it was: a call more costs a short line's writing.
template <class Out>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int format_into(Out to, const char *fmt, va_list ap)
{
    OutBuffer<Out> out(to);
    // The write position and the end of the room are kept here, in registers, and handed
    // back to out only when it flushes.
    char *at = out.at, *end = out.end;
    auto room = [&](size_t n) {
        if (static_cast<size_t>(end - at) < n) {
            out.at = at;
            out.flush();
            at = out.at;
            end = out.end;
        }
        return at;
    };
    const char *p = fmt;
    for (;;) {
        char ch = *p;
        if (ch == '\0')
            break;
        if (ch != '%') {
            // Literal runs are a byte or two: a tab, a blank, a line break.
            *room(1) = ch;
            at++;
            p++;
            continue;
        }
        char conv = p[1];
        switch (conv) {
        case 'd':
        case 'i':
            at = put_d(room(kNumTextSize), va_arg(ap, int));
            break;
        case 'e':
            at = put_e(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'f':
            at = put_f(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'g':
            at = put_g(room(kNumTextSize), va_arg(ap, double));
            break;
        case 'c':
            *room(1) = static_cast<char>(static_cast<unsigned char>(va_arg(ap, int)));
            out.has_nul = out.has_nul || *at == '\0';
            at++;
            break;
        case '%':
            *room(1) = '%';
            at++;
            break;
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!s)
                s = "(null)";
            int short_len = copy_short_text(room(16), s);
            if (short_len >= 0) {
                at += short_len;
                break;
            }
            // A word of 16 to 31 bytes, as a value of many digits is: when the first sixteen
            // were read and held no end, the end is looked for in the next sixteen the same way.
            constexpr uintptr_t kPage = 4096;
            if ((reinterpret_cast<uintptr_t>(s) & (kPage - 1)) <= kPage - 16) {
                char *to = room(32);
                int tail = copy_short_text(to + 16, s + 16);
                if (tail >= 0) {
                    std::memcpy(to, s, 16);
                    at = to + 16 + tail;
                    break;
                }
            }
            for (size_t n = std::strlen(s); n > 0;) {
                size_t part = n < kOutSize ? n : kOutSize;
                copy_bytes(room(part), s, part);
                at += part;
                s += part;
                n -= part;
            }
            break;
        }
        default: {
            if (out.total == 0) {
                out.discard();
                return kWholeCallToPrintf;
            }
            out.at = at;
            out.finish();
            int n = out.failed ? -1 : print_rest(out.out, p, ap);
            if (n >= 0)
                n += static_cast<int>(out.total);
            return n;
        }
        }
        p += 2;
    }
    out.at = at;
    out.finish();
    if (out.failed)
        return -1;
    return static_cast<int>(out.total);
}

// The memory form, apart: put whole beside the stream's it would crowd that one's registers.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int format_in_memory(ByteSink *sink, const char *fmt, va_list ap)
{
    return format_into(MemoryOut{sink}, fmt, ap);
}

}  // namespace

// No va_copy for printf's road: the list is started again. The copy would read the list back
// right after its parts were stored, and that stall cost more than the rest of a short call.
int out_printf(FILE *fp, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = format_into(StreamOut{fp}, fmt, ap);
    va_end(ap);
    if (n == kWholeCallToPrintf) {
        va_start(ap, fmt);
        n = print_rest(StreamOut{fp}, fmt, ap);
        va_end(ap);
    }
    return n;
}

int out_printf(ByteSink *sink, const char *fmt, ...)
{
    FILE *fp = sink->fp;
    // A stream is the common sink, so its form is the one laid out straight.
#if defined(__GNUC__)
    const bool to_stream = __builtin_expect(fp != nullptr, 1);
#else
    const bool to_stream = fp != nullptr;
#endif
    va_list ap;
    va_start(ap, fmt);
    int n = to_stream ? format_into(StreamOut{fp}, fmt, ap) : format_in_memory(sink, fmt, ap);
    va_end(ap);
    if (n == kWholeCallToPrintf) {
        va_start(ap, fmt);
        n = to_stream ? print_rest(StreamOut{fp}, fmt, ap) : print_rest(MemoryOut{sink}, fmt, ap);
        va_end(ap);
    }
    return n;
}
