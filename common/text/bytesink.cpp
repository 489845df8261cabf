#include "text/bytesink.h"

#include <cstdlib>
#include <cstring>

namespace
{

// A memory sink starts with this much room, and doubles it as it fills.
constexpr size_t kFirstRoom = 1 << 16;

void grow(ByteSink *s, size_t want)
{
    const size_t used = static_cast<size_t>(s->at - s->begin);
    const size_t had = static_cast<size_t>(s->end - s->begin);
    size_t size = had > 0 ? 2 * had : kFirstRoom;
    while (size - used < want)
        size *= 2;
    char *bytes = static_cast<char *>(std::realloc(s->begin, size));
    if (!bytes) {
        s->failed = true;
        return;
    }
    s->begin = bytes;
    s->at = bytes + used;
    s->end = bytes + size;
}

} // namespace

ByteSink memory_sink()
{
    return {nullptr, nullptr, nullptr, nullptr, grow, nullptr, false};
}

void free_memory_sink(ByteSink *s)
{
    std::free(s->begin);
    *s = memory_sink();
}

size_t sink_write(ByteSink *s, const void *bytes, size_t n)
{
    if (s->fp)
        return stream_write(bytes, n, s->fp);
    const char *from = static_cast<const char *>(bytes);
    size_t done = 0;
    while (done < n) {
        BufferRoom room = sink_room(s, n - done);
        size_t part = static_cast<size_t>(room.end - room.begin);
        if (part == 0) {
            s->failed = true;
            break;
        }
        if (part > n - done)
            part = n - done;
        std::memcpy(room.begin, from + done, part);
        sink_advance(s, room.begin + part);
        done += part;
    }
    return done;
}
