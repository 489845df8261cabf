#ifndef TALLY_TEXT_STREAMWINDOW_H
#define TALLY_TEXT_STREAMWINDOW_H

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

#endif
