#ifndef TALLY_TEXT_BYTESOURCE_H
#define TALLY_TEXT_BYTESOURCE_H

#include <cstddef>
#include <cstdio>
#include <vector>

#include "text/streamwindow.h"

// The bytes a reader reads: a window of them in memory, and where more come from. A piece of the
// ring or a file in memory is all window; bytes held in memory (standard input's saved head, the
// pieces the ring hands back) refill the window part by part and then go on with a stream; a
// plain stream's window is its own read buffer, where that can be seen.
struct ByteSource {
    const char *begin, *end;       // the bytes in memory not yet read
    bool (*refill)(ByteSource *s);  // puts the next bytes in memory into begin..end; false: none
    void *more;                    // what refill takes them from
    FILE *fp;                      // read once the bytes in memory are used up; null: none
    bool on_stream;                // they are: the reading goes on from fp
    bool ended;                    // a read found no byte left (in memory; a stream keeps its own)
    int pushed;                    // a byte put back (as ungetc), read before the window; or EOF
};

// Bytes read ahead of a stream from its descriptor (standard input's saved head), which come
// before what the stream itself reads: the first source of that stream made after this reads
// them first, the spill's bytes (a temporary file at its start, or null; closed when read) before
// the parts. One stream at a time has them.
void put_before_stream(FILE *fp, std::vector<std::vector<char>> head, FILE *spill = nullptr);

// The stream that has bytes before it, or null. The saved head is read on one thread at a time.
extern FILE *stream_with_head;

// A source of what is left of the saved head, then of fp (stream_with_head).
ByteSource head_then_stream(FILE *fp);

// A source that is the stream fp from its read position on (its saved head first, if it has one).
inline ByteSource stream_source(FILE *fp)
{
    if (fp && fp == stream_with_head)
        return head_then_stream(fp);
    return {nullptr, nullptr, nullptr, nullptr, fp, true, false, EOF};
}

// Reads up to size bytes of fp (its saved head first) into to, as fread; returns how many.
size_t read_stream(void *to, size_t size, FILE *fp);

// A source of the `size` bytes at bytes, and nothing after them.
inline ByteSource memory_source(const char *bytes, size_t size)
{
    return {bytes, bytes + size, nullptr, nullptr, nullptr, false, false, EOF};
}

// The readers' view of their bytes, in two forms with the same six calls: a stream alone, where
// every call goes straight to it (the one pass over a file), and any ByteSource.
struct StreamBytes {
    FILE *fp;
    BufferedBytes window() const { return read_buffer(fp); }
    void advance(const char *to) const { read_buffer_advance(fp, to); }
    int get() const { return stream_getc(fp); }
    void unget(int ch) const { std::ungetc(ch, fp); }
    bool at_eof() const { return stream_at_eof(fp); }
    bool failed() const { return stream_failed(fp); }
};

struct SourceBytes {
    ByteSource *s;
    BufferedBytes window() const
    {
        if (s->on_stream)
            return read_buffer(s->fp);
        // A byte put back stands before the window: it is read on its own first.
        if (s->pushed != EOF)
            return {s->begin, s->begin};
        return {s->begin, s->end};
    }
    void advance(const char *to) const
    {
        if (s->on_stream)
            read_buffer_advance(s->fp, to);
        else
            s->begin = to;
    }
    int get() const
    {
        if (s->on_stream)
            return stream_getc(s->fp);
        if (s->pushed != EOF) {
            int ch = s->pushed;
            s->pushed = EOF;
            return ch;
        }
        if (s->ended)
            return EOF;
        while (s->begin == s->end) {
            if (s->refill && s->refill(s))
                continue;
            if (s->fp) {
                s->on_stream = true;
                return stream_getc(s->fp);
            }
            s->ended = true;
            return EOF;
        }
        return static_cast<unsigned char>(*s->begin++);
    }
    // As ungetc: the byte is held, to be read before the window.
    void unget(int ch) const
    {
        if (s->on_stream) {
            std::ungetc(ch, s->fp);
            return;
        }
        if (ch == EOF)
            return;
        s->ended = false;
        s->pushed = static_cast<unsigned char>(ch);
    }
    bool at_eof() const { return s->on_stream ? stream_at_eof(s->fp) : s->ended; }
    bool failed() const { return s->on_stream && stream_failed(s->fp); }
};

#endif
