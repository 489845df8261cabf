#ifndef TALLY_TEXT_BYTESINK_H
#define TALLY_TEXT_BYTESINK_H

#include <cstddef>
#include <cstdio>

#include "text/streamwindow.h"

// Where a writer puts its bytes: room in memory, and what makes more of it. A stream's room is
// its own write buffer, where that can be seen (else the writers go the fwrite way); a piece of
// the ring writes into a buffer of its own that grows; the term sum adds up the terms it holds
// and starts again.
struct ByteSink {
    FILE *fp;              // the stream the bytes go to; null: they stay in memory
    char *begin, *at, *end; // in memory: the bytes written (begin..at) and the room left (at..end)
    // In memory: makes at least `want` bytes of room, or what the sink can hold; none (and
    // failed set) when it can make none.
    void (*make_room)(ByteSink *s, size_t want);
    void *more;  // what make_room works on
    bool failed; // in memory: bytes were lost for want of room
};

// The sink that is the stream fp.
inline ByteSink stream_sink(FILE *fp)
{
    return {fp, nullptr, nullptr, nullptr, nullptr, nullptr, false};
}

// A sink that keeps what is written in a buffer of its own, grown as it fills: its bytes are
// begin..at. sink_rewind starts it again at its start, keeping the buffer; free_memory_sink
// lets the buffer go.
ByteSink memory_sink();
void free_memory_sink(ByteSink *s);

inline void sink_rewind(ByteSink *s)
{
    s->at = s->begin;
    s->failed = false;
}

// The writers' view of a sink, in two forms with the same two calls, chosen once a write: a
// stream, where every call goes straight to it, and a sink in memory.
struct StreamOut {
    FILE *fp;
    BufferRoom room(size_t) const { return write_buffer_room(fp); }
    void advance(char *to) const { write_buffer_advance(fp, to); }
};

struct MemoryOut {
    ByteSink *s;
    BufferRoom room(size_t want) const
    {
        if (static_cast<size_t>(s->end - s->at) < want)
            s->make_room(s, want);
        return {s->at, s->end};
    }
    void advance(char *to) const { s->at = to; }
};

// The room a writer may put bytes into, then hand over with sink_advance: at least `want` bytes
// of it in memory where that can be made. A stream's is its buffer's free room as it stands
// (none where it cannot be seen, or for a line-buffered or unbuffered stream).
inline BufferRoom sink_room(ByteSink *s, size_t want)
{
    return s->fp ? StreamOut{s->fp}.room(want) : MemoryOut{s}.room(want);
}

// Hands the bytes put into sink_room(s) before `to` to the sink.
inline void sink_advance(ByteSink *s, char *to)
{
    if (s->fp)
        StreamOut{s->fp}.advance(to);
    else
        MemoryOut{s}.advance(to);
}

// Writes n bytes, as fwrite; returns how many went.
size_t sink_write(ByteSink *s, const void *bytes, size_t n);

// Whether a write to s failed (the stream's error flag, or bytes lost in memory).
inline bool sink_failed(ByteSink *s)
{
    return s->fp ? stream_failed(s->fp) : s->failed;
}

#endif
