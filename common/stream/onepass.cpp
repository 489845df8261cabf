#include "stream/onepass.h"

#include <cstring>

#include "base/fatal.h"
#include "base/progress.h"
#include "stream/ring.h"

namespace
{

// The bytes held in memory, then the rest of the stream: the one pass goes on from a piece's
// first byte, also on a stream that cannot go back.
struct HeldThenRest {
    std::vector<Bytes> held;
    size_t part, at;
    FILE *rest;
    bool metered;  // the rest's bytes go to the meter
};

ssize_t held_read(void *cookie, char *buf, size_t size)
{
    HeldThenRest *h = static_cast<HeldThenRest *>(cookie);
    while (h->part < h->held.size()) {
        const Bytes &bytes = h->held[h->part];
        if (h->at < bytes.size()) {
            size_t n = bytes.size() - h->at < size ? bytes.size() - h->at : size;
            std::memcpy(buf, bytes.data() + h->at, n);
            h->at += n;
            return static_cast<ssize_t>(n);
        }
        h->part++;
        h->at = 0;
    }
    // A read error ends the data as the end does; it stays in the stream for the caller.
    size_t got = fread_unlocked(buf, 1, size, h->rest);
    if (h->metered)
        progress_add(static_cast<long long>(got));
    return static_cast<ssize_t>(got);
}

} // namespace

void no_memory_for_input()
{
    fatal("ERROR: No memory for the input.");
}

int one_pass(LineStream *s, std::vector<Bytes> *held, const int *number)
{
    LineReader r[2];
    FILE *fp[2];
    HeldThenRest h[2];
    for (int i = 0; i < s->inputs; i++) {
        fp[i] = s->in[i];
        h[i] = {held ? std::move(held[i]) : std::vector<Bytes>{}, 0, 0, s->in[i], i == 0 && progress_on()};
        // A metered input is read through here too, so that its bytes are counted a buffer at a time.
        if (!h[i].held.empty() || h[i].metered) {
            cookie_io_functions_t io = {held_read, nullptr, nullptr, nullptr};
            fp[i] = fopencookie(&h[i], "r", io);
            if (!fp[i])
                no_memory_for_input();
            std::setvbuf(fp[i], nullptr, _IOFBF, kMemoryStreamBuffer);
        }
        reader_init(&r[i], fp[i], s->counting);
        r[i].number = number[i];
    }
    s->loop(r, s->out, s->carry, s->tool);
    for (int i = 0; i < s->inputs; i++)
        if (fp[i] != s->in[i])
            std::fclose(fp[i]);
    return r[0].number;
}
