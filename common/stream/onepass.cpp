#include "stream/onepass.h"

#include <cstring>

#include "text/bytesource.h"
#include "stream/ring.h"

namespace
{

// The bytes held in memory, then the rest of the stream: the one pass goes on from a piece's
// first byte, also on a stream that cannot go back.
struct HeldParts {
    std::vector<Bytes> held;
    size_t next; // the part the source takes next
};

bool next_part(ByteSource *s)
{
    HeldParts *h = static_cast<HeldParts *>(s->more);
    if (h->next == h->held.size()) {
        // Then what the stream has before its own bytes (standard input's saved head), if any.
        if (s->fp != stream_with_head)
            return false;
        *s = head_then_stream(s->fp);
        return s->refill(s);
    }
    const Bytes &part = h->held[h->next++];
    s->begin = part.data();
    s->end = part.data() + part.size();
    return true;
}

} // namespace

int one_pass(LineStream *s, std::vector<Bytes> *held, const int *number)
{
    LineReader r[2];
    HeldParts h[2];
    for (int i = 0; i < s->inputs; i++) {
        h[i] = {held ? std::move(held[i]) : std::vector<Bytes>{}, 0};
        ByteSource src = stream_source(s->in[i]);
        if (!h[i].held.empty()) {
            // A read error after the held bytes ends the data as the end does; it stays in the
            // stream for the caller.
            src = memory_source(nullptr, 0);
            src.refill = next_part;
            src.more = &h[i];
            src.fp = s->in[i];
        }
        reader_init(&r[i], src, s->counting);
        r[i].number = number[i];
    }
    s->loop(r, s->out, s->carry, s->tool);
    return r[0].number;
}
