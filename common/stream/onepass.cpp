#include "stream/onepass.h"

#include <cstring>

#include "base/progress.h"
#include "stream/ring.h"
#include "text/bytesource.h"

namespace
{

// A metered input is read a buffer of this size at a time, each counted as it comes.
constexpr size_t kMeteredRead = 1 << 16;

// The bytes held in memory, then the rest of the stream: the one pass goes on from a piece's
// first byte, also on a stream that cannot go back.
struct HeldParts {
    std::vector<Bytes> held;
    size_t next;   // the part the source takes next
    FILE *metered; // the stream whose bytes go to the meter after the held ones, or null
    Bytes buffer;  // what was read of it last
};

bool next_part(ByteSource *s)
{
    HeldParts *h = static_cast<HeldParts *>(s->more);
    if (h->next < h->held.size()) {
        const Bytes &part = h->held[h->next++];
        s->begin = part.data();
        s->end = part.data() + part.size();
        return true;
    }
    if (h->metered) {
        // A read error ends the data as the end does; it stays in the stream for the caller.
        h->buffer.resize(kMeteredRead);
        size_t got = read_stream(h->buffer.data(), kMeteredRead, h->metered);
        progress_add(static_cast<long long>(got));
        s->begin = h->buffer.data();
        s->end = s->begin + got;
        return got > 0;
    }
    // Then what the stream has before its own bytes (standard input's saved head), if any.
    if (s->fp != stream_with_head)
        return false;
    *s = head_then_stream(s->fp);
    return s->refill(s);
}

} // namespace

int one_pass(LineStream *s, std::vector<Bytes> *held, const int *number)
{
    LineReader r[2];
    HeldParts h[2];
    for (int i = 0; i < s->inputs; i++) {
        const bool metered = i == 0 && progress_on();
        h[i] = {held ? std::move(held[i]) : std::vector<Bytes>{}, 0, metered ? s->in[i] : nullptr, {}};
        ByteSource src = stream_source(s->in[i]);
        // A metered input is read through here too, so that its bytes are counted a buffer at a time.
        if (!h[i].held.empty() || metered) {
            // After the held bytes, a read error ends the data as the end does; it stays in the
            // stream for the caller.
            src = memory_source(nullptr, 0);
            src.refill = next_part;
            src.more = &h[i];
            src.fp = metered ? nullptr : s->in[i];
        }
        reader_init(&r[i], src, s->counting);
        r[i].number = number[i];
    }
    s->loop(r, s->out, s->carry, s->tool);
    return r[0].number;
}
