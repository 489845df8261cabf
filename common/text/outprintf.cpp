#include "numio.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kernels/bytescan.h"
#include "text/streamwindow.h"

// out_printf: the tools' one formatted writer, printf's bytes by the number writers of
// numprint.cpp, straight into the stream's buffer where it can be seen.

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

// Collects the text of one call and hands it to the stream in as few writes as it can. Where
// the stream's own buffer is visible and has room, the text is put straight into it, as
// putc_unlocked does (glibc leaves no room there for line-buffered or unbuffered streams, so
// those always take the fwrite road).
struct OutBuffer {
    FILE *fp;
    char *begin, *at, *end;
    bool direct;  // begin..end lies in the stream's buffer
    long total;
    bool failed;
    bool has_nul;  // a %c wrote a NUL byte into the text
    char text[kOutSize + 1];

    explicit OutBuffer(FILE *stream) : fp(stream), total(0), failed(false), has_nul(false)
    {
        BufferRoom room = write_buffer_room(fp);
        direct = room.end - room.begin >= static_cast<ptrdiff_t>(kOutSize);
        if (direct) {
            begin = at = room.begin;
            end = room.end;
            return;
        }
        begin = at = text;
        end = text + kOutSize;
    }
    void flush()
    {
        size_t used = static_cast<size_t>(at - begin);
        total += static_cast<long>(used);
        if (direct) {
            write_buffer_advance(fp, at);
            direct = false;
            begin = at = text;
            end = text + kOutSize;
            return;
        }
        if (used > 0)
            put_text(begin, used, has_nul);
        at = begin;
        has_nul = false;
    }
    // Forgets the text collected so far (nothing of it reached the stream).
    void discard()
    {
        direct = false;
        begin = at = text;
        end = text + kOutSize;
        has_nul = false;
    }
    // fwrite counts a write that failed while flushing a line-buffered stream as done, where
    // fprintf reports it; fputs reports it too, so text without a NUL byte goes that way.
    void put_text(char *s, size_t n, bool nul_inside)
    {
        if (nul_inside) {
            if (stream_write(s, n, fp) != n)
                failed = true;
            return;
        }
        char kept = s[n];
        s[n] = '\0';
        if (stream_puts(s, fp) == EOF)
            failed = true;
        s[n] = kept;
    }
};

}  // namespace

// One pass over fmt: literal bytes and the bare conversions d, i, e, f, g, s, c and %% (no flag,
// width, precision or length) are formatted here. Any other conversion goes to vfprintf: the
// whole call when nothing of it has reached the stream yet, else the rest of fmt with the
// arguments not yet taken (the text before it is written first, so the bytes stay in order).
int out_printf(FILE *fp, const char *fmt, ...)
{
    // No va_copy for the fallback: it starts the list again. The copy would read the list back
    // right after its parts were stored, and that stall cost more than the rest of a short call.
    va_list ap;
    va_start(ap, fmt);
    OutBuffer out(fp);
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
            int n;
            if (out.total == 0) {
                out.discard();
                va_end(ap);
                va_start(ap, fmt);
                n = std::vfprintf(fp, fmt, ap);
            } else {
                out.at = at;
                out.flush();
                n = out.failed ? -1 : std::vfprintf(fp, p, ap);
                if (n >= 0)
                    n += static_cast<int>(out.total);
            }
            va_end(ap);
            return n;
        }
        }
        p += 2;
    }
    va_end(ap);
    out.at = at;
    out.flush();
    if (out.failed)
        return -1;
    return static_cast<int>(out.total);
}
