#include "pieces.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "messages.h"
#include "threads.h"

#if !defined(TALLY_NO_THREADS)
#include <condition_variable>
#include <mutex>
#endif

namespace {

// Well below the 499 characters of a logical line, so a clean line is never cut.
constexpr ptrdiff_t kLongestPlainLine = 400;

// Test-only settings (a tiny piece, a low threshold), read once.
long long setting(const char *name, long long fallback)
{
    const char *text = std::getenv(name);
    long long value = text ? std::strtoll(text, nullptr, 10) : 0;
    return value > 0 ? value : fallback;
}

}  // namespace

size_t piece_bytes()
{
    static const size_t bytes = static_cast<size_t>(setting("TALLY_PIECE_BYTES", 1 << 20));
    return bytes;
}

// Fewer bytes than two pieces give nothing to share; at 3 MB the pieces already read twice as
// fast as one pass.
long long pieces_from_bytes()
{
    static const long long bytes = setting("TALLY_PIECES_FROM_BYTES", 2 << 20);
    return bytes;
}

bool clean_bytes(const char *s, size_t size)
{
    if (std::memchr(s, '/', size) || std::memchr(s, '\0', size))
        return false;
    const char *end = s + size;
    while (s < end) {
        const char *line_end = static_cast<const char *>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
        if (!line_end)
            line_end = end;
        if (line_end - s > kLongestPlainLine)
            return false;
        s = line_end + 1;
    }
    return true;
}

size_t line_aligned_end(const char *data, size_t pos, size_t held, size_t piece, bool at_end)
{
    size_t end = held - pos < piece + piece / 2 ? held : pos + piece;
    if (end == held && at_end)
        return end;
    const void *line_end = memrchr(data + pos, '\n', end - pos);
    if (!line_end)
        line_end = std::memchr(data + end, '\n', held - end);
    if (!line_end)
        return at_end ? held : pos;
    return static_cast<size_t>(static_cast<const char *>(line_end) - data) + 1;
}

namespace {

// The bytes held in memory, then the rest of the stream: the one pass goes on from a piece's
// first byte, also on a stream that cannot go back.
struct HeldThenRest {
    std::vector<std::vector<char>> held;
    size_t part, at;
    FILE *rest;
};

ssize_t held_read(void *cookie, char *buf, size_t size)
{
    HeldThenRest *h = static_cast<HeldThenRest *>(cookie);
    while (h->part < h->held.size()) {
        const std::vector<char> &bytes = h->held[h->part];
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
    return static_cast<ssize_t>(fread_unlocked(buf, 1, size, h->rest));
}

// The one pass over held bytes, then the rest of in, from line number `number` on.
int one_pass(LineStream *s, std::vector<std::vector<char>> held, int number)
{
    LineReader r;
    FILE *fp = s->in;
    HeldThenRest h{std::move(held), 0, 0, s->in};
    if (!h.held.empty()) {
        cookie_io_functions_t io = {held_read, nullptr, nullptr, nullptr};
        fp = fopencookie(&h, "r", io);
        if (!fp) {
            msg_printf("ERROR: No memory for the input.\n");
            msg_exit(1);
        }
        std::setvbuf(fp, nullptr, _IOFBF, 1 << 16);
    }
    reader_init(&r, fp, s->counting);
    r.number = number;
    s->loop(&r, s->out, s->carry, s->tool);
    if (fp != s->in)
        std::fclose(fp);
    return r.number;
}

#if !defined(TALLY_NO_THREADS)

// The bytes of a piece as a stream, for the reader (and so the tool's loop) to read them as
// they read a file.
FILE *piece_stream(const std::vector<char> &bytes)
{
    return fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "r");
}

ssize_t append_write(void *cookie, const char *buf, size_t size)
{
    std::vector<char> *to = static_cast<std::vector<char> *>(cookie);
    to->insert(to->end(), buf, buf + size);
    return static_cast<ssize_t>(size);
}

enum Stage { FREE, READING, READ, COUNTING, COUNTED, CONVERTING, CONVERTED };

struct Slot {
    Stage stage = FREE;
    std::vector<char> in, out;
    std::vector<unsigned char> carry;
    bool clean = false;  // in its bytes
    bool printed = false;  // a message came while it was converted
    bool based = false;
    int lines = 0;  // the reader's line count over the piece
    int base = 0;   // the line number before its first line
};

// The pieces flow through a ring of slots: read in order (one reader at a time), counted and
// converted on any thread, written in order (one writer at a time). Every thread takes whatever
// is to be done next, so one thread alone still gets through.
struct Ring {
    LineStream *s;
    TypedFile out;                         // the output record, for the pieces' own streams
    std::vector<unsigned char> start_carry;  // what each piece's loop starts from
    std::vector<Slot> slots;
    std::mutex lock;
    std::condition_variable change;
    long long next_read = 0, next_write = 0, next_base = 0;
    int base_number;  // the line number before piece next_base
    bool reading = false, writing = false, input_done = false, stop = false;
    std::vector<char> unfinished;  // the line the last read cut off
    // The writer's: where the output stands.
    int number;
    Slot &at(long long piece) { return slots[static_cast<size_t>(piece % static_cast<long long>(slots.size()))]; }
};

void read_piece(Ring *g, Slot *slot, bool *at_end)
{
    const size_t piece = piece_bytes();
    slot->in.swap(g->unfinished);
    size_t held = slot->in.size();
    slot->in.resize(held + piece);
    size_t got = fread_unlocked(slot->in.data() + held, 1, piece, g->s->in);
    held += got;
    *at_end = got < piece;
    size_t end = line_aligned_end(slot->in.data(), 0, held, held, *at_end);
    // A line longer than the bytes read: the piece is all of them, and not clean.
    slot->clean = end > 0;
    if (end == 0)
        end = held;
    g->unfinished.assign(slot->in.begin() + static_cast<long>(end), slot->in.begin() + static_cast<long>(held));
    slot->in.resize(end);
}

// How many lines the reader counts over a clean piece, read the way the loop reads it.
int count_lines(const Ring *g, const Slot *slot)
{
    FILE *fp = piece_stream(slot->in);
    if (!fp)
        return -1;
    LineReader r;
    reader_init(&r, fp, g->s->counting, READ_QUIETLY);
    int first = r.number;
    while (next_data_line(&r)) {
    }
    std::fclose(fp);
    return r.number - first;
}

// Converts a piece ahead of its turn into its own output, its messages held back.
void convert_piece(const Ring *g, Slot *slot)
{
    const LineStream *s = g->s;
    slot->out.clear();
    slot->carry = g->start_carry;
    FILE *in = piece_stream(slot->in);
    cookie_io_functions_t io = {nullptr, append_write, nullptr, nullptr};
    FILE *out = fopencookie(&slot->out, "w", io);
    if (!in || !out) {
        slot->printed = true;  // done again in order
    } else {
        std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
        TypedFile record = g->out;
        record.fp = out;
        LineReader r;
        reader_init(&r, in, s->counting);
        r.number = slot->base;
        messages_hold_in_thread(true);
        s->loop(&r, &record, slot->carry.data(), s->tool);
        std::fflush(out);
        slot->printed = messages_came_in_thread() || std::ferror(out) || std::ferror(in);
        messages_hold_in_thread(false);
    }
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
}

// Puts a converted piece into the output in its turn; a piece that printed is done again here,
// on the real streams, from where the output stands.
void write_piece(Ring *g, Slot *slot)
{
    LineStream *s = g->s;
    if (slot->printed) {
        FILE *in = piece_stream(slot->in);
        if (!in) {
            msg_printf("ERROR: No memory for the input.\n");
            msg_exit(1);
        }
        LineReader r;
        reader_init(&r, in, s->counting);
        r.number = slot->base;
        s->loop(&r, s->out, s->carry, s->tool);
        std::fclose(in);
    } else {
        if (!slot->out.empty())
            fwrite_unlocked(slot->out.data(), 1, slot->out.size(), s->out->fp);
        if (slot->lines > 0 && s->carry_size > 0)
            std::memcpy(s->carry, slot->carry.data(), s->carry_size);
    }
    g->number = slot->base + slot->lines;
}

// Hands out the bases of the pieces counted in order.
void settle_bases(Ring *g)
{
    while (g->next_base < g->next_read) {
        Slot &slot = g->at(g->next_base);
        if (slot.stage < COUNTED || !slot.clean)
            return;
        slot.base = g->base_number;
        slot.based = true;
        g->base_number += slot.lines;
        g->next_base++;
    }
}

void run_ring(void *ctx, int)
{
    Ring *g = static_cast<Ring *>(ctx);
    std::unique_lock<std::mutex> hold(g->lock);
    for (;;) {
        if (g->stop || (g->input_done && g->next_write == g->next_read))
            break;
        Slot &next_out = g->at(g->next_write);
        if (!g->writing && g->next_write < g->next_read && next_out.stage >= COUNTED && !next_out.clean) {
            // From here on the one pass reads, once every thread is out.
            g->stop = true;
            break;
        }
        if (!g->writing && g->next_write < g->next_read && next_out.stage == CONVERTED) {
            g->writing = true;
            hold.unlock();
            write_piece(g, &next_out);
            hold.lock();
            next_out.stage = FREE;
            g->writing = false;
            g->next_write++;
            g->change.notify_all();
            continue;
        }
        Slot &next_in = g->at(g->next_read);
        if (!g->reading && !g->input_done && next_in.stage == FREE) {
            g->reading = true;
            next_in.stage = READING;
            hold.unlock();
            bool at_end;
            read_piece(g, &next_in, &at_end);
            hold.lock();
            g->reading = false;
            g->input_done = at_end;
            if (next_in.in.empty()) {
                next_in.stage = FREE;
            } else {
                next_in.stage = READ;
                next_in.based = false;
                g->next_read++;
            }
            if (next_in.clean == false && !next_in.in.empty())
                g->input_done = true;  // nothing after it is read in pieces
            g->change.notify_all();
            continue;
        }
        Slot *task = nullptr;
        for (long long p = g->next_write; p < g->next_read && !task; p++) {
            Slot &slot = g->at(p);
            if (slot.stage == READ || (slot.stage == COUNTED && slot.clean && slot.based))
                task = &slot;
        }
        if (!task) {
            g->change.wait(hold);
            continue;
        }
        if (task->stage == READ) {
            task->stage = COUNTING;
            hold.unlock();
            if (task->clean) {
                task->lines = clean_bytes(task->in.data(), task->in.size()) ? count_lines(g, task) : -1;
                task->clean = task->lines >= 0;
            }
            hold.lock();
            task->stage = COUNTED;
            settle_bases(g);
        } else {
            task->stage = CONVERTING;
            hold.unlock();
            convert_piece(g, task);
            hold.lock();
            task->stage = CONVERTED;
        }
        g->change.notify_all();
    }
    g->change.notify_all();
}

#endif

}  // namespace

int stream_lines(LineStream *s)
{
    LineReader start;
    reader_init(&start, nullptr, s->counting);
    const int threads = thread_count();
    struct stat st;
    const long at = std::ftell(s->in);
    bool regular = fstat(fileno(s->in), &st) == 0 && S_ISREG(st.st_mode) && at >= 0;
    if (threads < 2 || (regular && st.st_size - at <= pieces_from_bytes()))
        return one_pass(s, {}, start.number);
#if defined(TALLY_NO_THREADS)
    return one_pass(s, {}, start.number);
#else
    Ring g;
    g.s = s;
    g.out = *s->out;
    if (s->carry_size > 0)
        g.start_carry.assign(static_cast<const unsigned char *>(s->carry),
                             static_cast<const unsigned char *>(s->carry) + s->carry_size);
    g.slots.resize(static_cast<size_t>(threads) + 3);
    g.base_number = g.number = start.number;
    // A stream of unknown size shows how large it is only as it is read: a short one is the
    // one pass over what was read.
    if (!regular) {
        bool at_end;
        Slot &first = g.at(0);
        read_piece(&g, &first, &at_end);
        if (at_end && static_cast<long long>(first.in.size()) <= pieces_from_bytes()) {
            std::vector<std::vector<char>> held;
            held.push_back(std::move(first.in));
            held.push_back(std::move(g.unfinished));
            return one_pass(s, std::move(held), start.number);
        }
        g.input_done = at_end || !first.clean;
        first.stage = READ;
        g.next_read = 1;
    }
    parallel_for(threads, threads, run_ring, &g);
    // The rest, from the first piece not written on, for the one pass.
    std::vector<std::vector<char>> held;
    for (long long p = g.next_write; p < g.next_read; p++)
        held.push_back(std::move(g.at(p).in));
    held.push_back(std::move(g.unfinished));
    return one_pass(s, std::move(held), g.number);
#endif
}
