#ifndef TALLY_TEXT_STREAMWINDOW_H
#define TALLY_TEXT_STREAMWINDOW_H

#include <cstddef>
#include <cstdio>

// The window onto the C library's stream buffers: the only file of the library that knows its
// internals.
// Where the C library's stream buffers can be seen (glibc), the readers take bytes and the writer
// puts text straight there. Built portable, or on another C library, no buffer is ever visible:
// the callers then go the getc / fwrite way, which gives the same bytes.
#if defined(__GLIBC__) && !defined(TALLY_PORTABLE)
#define TALLY_STREAM_BUFFERS 1
#endif

// A run of bytes in a stream's buffer, from begin up to end.
struct BufferedBytes {
    const char *begin, *end;
};

// v, as a value the compiler cannot trace back to where it was read: it then reads and stores
// it on its own, never as part of a wider load or store.
template <class T> inline T apart(T v)
{
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#endif
    return v;
}

// The bytes of fp's read buffer that are not yet read; an empty run where it cannot be seen.
inline BufferedBytes read_buffer(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return {fp->_IO_read_ptr, fp->_IO_read_end};
#else
    (void)fp;
    return {nullptr, nullptr};
#endif
}

// Marks the bytes of read_buffer(fp) before `to` as read.
inline void read_buffer_advance(FILE *fp, const char *to)
{
#ifdef TALLY_STREAM_BUFFERS
    fp->_IO_read_ptr = const_cast<char *>(to);
#else
    (void)fp;
    (void)to;
#endif
}

// The free room of fp's write buffer, from begin up to end; none where it cannot be seen (glibc
// leaves none for line-buffered or unbuffered streams).
struct BufferRoom {
    char *begin, *end;
};

inline BufferRoom write_buffer_room(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return {fp->_IO_write_ptr, fp->_IO_write_end};
#else
    (void)fp;
    return {nullptr, nullptr};
#endif
}

// Hands the bytes put into write_buffer_room(fp) before `to` to the stream, as putc would.
inline void write_buffer_advance(FILE *fp, char *to)
{
#ifdef TALLY_STREAM_BUFFERS
    fp->_IO_write_ptr = to;
#else
    (void)fp;
    (void)to;
#endif
}

// The stream calls the library makes on its hot paths: the C library's unlocked forms where it
// has them (the tools read and write on one thread), else ISO C's.
inline bool stream_at_eof(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return feof_unlocked(fp) != 0;
#else
    return std::feof(fp) != 0;
#endif
}

inline bool stream_failed(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return ferror_unlocked(fp) != 0;
#else
    return std::ferror(fp) != 0;
#endif
}

inline int stream_getc(FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return getc_unlocked(fp);
#else
    return std::getc(fp);
#endif
}

inline size_t stream_read(void *to, size_t size, FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return fread_unlocked(to, 1, size, fp);
#else
    return std::fread(to, 1, size, fp);
#endif
}

inline size_t stream_write(const void *from, size_t size, FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return fwrite_unlocked(from, 1, size, fp);
#else
    return std::fwrite(from, 1, size, fp);
#endif
}

inline int stream_puts(const char *s, FILE *fp)
{
#ifdef TALLY_STREAM_BUFFERS
    return fputs_unlocked(s, fp);
#else
    return std::fputs(s, fp);
#endif
}

#endif
