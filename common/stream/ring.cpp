#include "stream/ring.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "base/progress.h"
#include "base/threads.h"
#include "stream/blocks.h"
#include "stream/onepass.h"
#include "stream/pieces.h"
#include "text/bytesink.h"

#if !defined(TALLY_NO_THREADS)
#include <condition_variable>
#include <mutex>
#endif

namespace
{

#if !defined(TALLY_NO_THREADS)

// The bytes of a piece, for the reader (and so the tool's loop) to read them as they read a file.
ByteSource piece_source(const Bytes &bytes)
{
    return memory_source(bytes.data(), bytes.size());
}

// A slot's output: its pieces' bytes collect in memory, each piece's from the start of the
// buffer the ones before it grew, so that the buffer is made about once a slot.
struct PieceOutput {
    ByteSink sink = memory_sink();

    PieceOutput() = default;
    PieceOutput(PieceOutput &&from) noexcept : sink(from.sink) { from.sink = memory_sink(); }
    PieceOutput &operator=(PieceOutput &&) = delete;
    ~PieceOutput() { free_memory_sink(&sink); }
};

size_t stream_piece_bytes(const LineStream *s)
{
    return piece_bytes(s->inputs == 1 && !s->words ? PIECES_OF_ONE_INPUT : PIECES_OF_TWO_INPUTS);
}

// What a converting thread writes on every line lies in cache lines of its own: in a line shared
// with another slot's, the line would move from thread to thread all the time.
constexpr size_t kCacheLineBytes = 64;

struct alignas(kCacheLineBytes) CacheLine {
    unsigned char bytes[kCacheLineBytes];
};

unsigned char *carry_bytes(std::vector<CacheLine> *carry)
{
    return carry->empty() ? nullptr : carry->front().bytes;
}

// A piece of two inputs is paired after it is counted: its part of the second input is cut.
enum Stage { FREE, READING, READ, COUNTING, COUNTED, PAIRING, PAIRED, CONVERTING, CONVERTED };

struct Slot {
    Stage stage = FREE;
    Bytes in[2];
    PieceOutput out;
    std::vector<Span> second; // its part of the second input, until it is gathered into in[1]
    std::vector<CacheLine> carry; // its loop's carried values, in lines of their own
    bool clean = false;   // in its bytes
    bool printed = false; // a message came while it was converted
    bool based = false;
    int lines[2] = {0, 0}; // the reader's line count over each input's part
    int data = 0;          // the data lines of the first input's part
    int base[2] = {0, 0};  // the line numbers before its first lines
};

// The pieces flow through a ring of slots: read in order (one reader at a time), counted on any
// thread, with two inputs paired in order (one at a time) against the second input's blocks (read
// in their own turn, counted on any thread), converted on any thread, written in order (one writer
// at a time). Every thread takes whatever is to be done next, so one thread
// alone still gets through.
//
// Who owns what. A thread changes a slot's stage, and the ring's fields, only under `lock`; the
// stage it sets says which thread owns the slot's other fields until the next change:
//
//   stage of the slot   its owner (the flag that says so)   fields it owns without the lock
//   FREE                none: the next reader takes it      -
//   READING             the reader (reading)                in[0], in[1], clean; unfinished[0], at_end[0]
//   READ                none: any thread may count it       -
//   COUNTING            that thread                         clean, lines[0], data (reads in[0])
//   COUNTED             none: the pairing takes it in order -
//   PAIRING             the pairing (pairing)               second, clean, lines[1]; taken and
//                                                           ahead's front are set under the lock
//   PAIRED              none: once based (base, based: set under the lock by settle_bases), any
//                       thread may convert it; a slot that is not clean stops the ring at the writer
//   CONVERTING          that thread                         in[1] (gathered), out, carry, printed
//   CONVERTED           none: the writer takes it in order  -
//   (writing)           the writer (writing)                the slot; s->out, s->carry, number, ended
//
// A block of the second input: the thread that reads it ahead (reading_ahead) owns unfinished[1]
// and at_end[1] until it pushes the block onto `ahead` under the lock; the thread that counts it
// (its `counting`, set under the lock) owns its marks and clean until it sets `counted` under the
// lock. A block is never changed once counted, so the pieces share it read-only.
//
// The locks: `lock` guards the ring, `spare_lock` only the spare buffers, and the order is lock,
// then spare_lock. A block's buffer goes back to the spares wherever its last holder lets it go,
// with lock held or not; no thread ever takes lock while it holds spare_lock.
struct Ring {
    LineStream *s;
    DataOut out;                            // the output's layout, for the pieces' own sinks
    std::vector<unsigned char> start_carry; // what each piece's loop starts from
    // The buffers of the second input's blocks once no piece holds them, to read into again.
    std::mutex spare_lock;
    std::vector<Bytes> spare;
    std::vector<Slot> slots;
    std::mutex lock;
    std::condition_variable change;
    long long next_read = 0, next_pair = 0, next_write = 0, next_base = 0;
    int base_number[2]; // the line numbers before piece next_base
    bool reading = false, pairing = false, writing = false, input_done = false, stop = false;
    bool paired_all = false; // a piece that could not be paired: none after it is
    bool ended = false;              // the loop ended the run in its turn
    Bytes unfinished[2]; // what the last read left over of each input
    bool at_end[2] = {false, false};
    // The second input read ahead of its cut, in its own turn (unfinished[1] is its reader's), in
    // blocks from the one the pairing is in, and how much of that one it has taken.
    std::deque<std::shared_ptr<Block>> ahead;
    Mark taken = {0, 0, 0};
    bool reading_ahead = false, ahead_done = false, pair_waits = false;
    // The writer's: where the output stands.
    int number[2];
    Slot &at(long long piece)
    {
        return slots[static_cast<size_t>(piece % static_cast<long long>(slots.size()))];
    }
};

// Adds up to `bytes` more of input i to what its last read left over.
void read_more(Ring *g, int i, size_t bytes)
{
    Bytes &v = g->unfinished[i];
    size_t held = v.size();
    v.resize(held + bytes);
    size_t got = read_stream(v.data() + held, bytes, g->s->in[i]);
    v.resize(held + got);
    g->at_end[i] = got < bytes;
    if (i == 0)
        progress_add(static_cast<long long>(got));
}

// A thread about to work wakes one other, which may find more to do, and that one the next: so
// each change wakes as many threads as it gives work, not all of them.
void pass_on(Ring *g, std::unique_lock<std::mutex> *hold)
{
    g->change.notify_one();
    hold->unlock();
}

// Moves the first n bytes of *from to *to, the rest staying in *from: the bytes are not copied,
// only the rest is (the buffers change hands).
void take_front(Bytes *from, size_t n, Bytes *to)
{
    to->swap(*from);
    from->assign(to->begin() + static_cast<long>(n), to->end());
    to->resize(n);
}

// Reads more of input i and moves what is held of it, up to its last line break (white space
// for a plain list), into *to. False when a line is longer than the bytes read: *to is all of them.
bool cut_more(Ring *g, int i, Bytes *to)
{
    read_more(g, i, stream_piece_bytes(g->s));
    Bytes &held = g->unfinished[i];
    to->clear();
    if (held.empty())
        return true;
    std::vector<PieceSpan> one;
    size_t end = g->s->words ? space_aligned_end(held.data(), held.size(), g->at_end[i])
                             : cut_pieces(held.data(), held.size(), held.size(), g->at_end[i], &one);
    take_front(&held, end > 0 ? end : held.size(), to);
    return end > 0;
}

// Slots beyond one a thread: pieces can be read, and wait for the writer, while every thread
// converts one.
constexpr size_t kSlotsBeyondThreads = 3;

// Blocks of the second input read ahead of the pairing: enough for it never to wait on a read or
// a count, few enough to add little to the ring.
constexpr size_t kAheadBlocks = 8;

// Reads the next block of the second input, up to its last line break (one reader of it at a
// time). Called with the ring's lock held; lets it go while it reads and holds it again on return.
void read_ahead(Ring *g, std::unique_lock<std::mutex> *hold)
{
    g->reading_ahead = true;
    pass_on(g, hold);
    std::shared_ptr<Block> b(new Block, [g](Block *done) {
        std::lock_guard<std::mutex> hold_spare(g->spare_lock);
        g->spare.push_back(std::move(done->bytes));
        delete done;
    });
    {
        // The cut hands the bytes read to the block and this room to the reader.
        std::lock_guard<std::mutex> hold_spare(g->spare_lock);
        if (!g->spare.empty()) {
            b->bytes.swap(g->spare.back());
            g->spare.pop_back();
        }
    }
    b->clean = cut_more(g, 1, &b->bytes);
    hold->lock();
    g->reading_ahead = false;
    g->ahead_done = g->at_end[1];
    if (!b->bytes.empty())
        g->ahead.push_back(std::move(b));
    if (g->pair_waits)
        g->change.notify_all();
}

// Counts a block that no thread is at. Called with the ring's lock held; lets it go while it
// counts and holds it again on return.
void count_in_turn(Ring *g, Block *b, std::unique_lock<std::mutex> *hold)
{
    b->counting = true;
    pass_on(g, hold);
    count_block(b, stream_piece_bytes(g->s), g->s->counting);
    hold->lock();
    b->counted = true;
    if (g->pair_waits)
        g->change.notify_all();
}

// Hands the pairing the k-th block from the one it is in, counted; none past the second input's
// end. What no other thread is at, it reads or counts here.
std::shared_ptr<const Block> counted_block(Ring *g, size_t k)
{
    std::unique_lock<std::mutex> hold(g->lock);
    for (;;) {
        if (k < g->ahead.size()) {
            std::shared_ptr<Block> b = g->ahead[k];
            if (b->counted)
                return b;
            if (!b->counting) {
                count_in_turn(g, b.get(), &hold);
                continue;
            }
        } else if (g->ahead_done) {
            return nullptr;
        } else if (!g->reading_ahead) {
            read_ahead(g, &hold);
            continue;
        }
        g->pair_waits = true;
        g->change.wait(hold);
        g->pair_waits = false;
    }
}

// Cuts the next piece of the first input. A piece that cannot be cut clean ends the reading: the
// one pass reads from it on.
void read_piece(Ring *g, Slot *slot)
{
    slot->in[1].clear();
    slot->clean = cut_more(g, 0, &slot->in[0]);
}

// Counts a piece's lines of the first input, on any thread.
void count_piece(const Ring *g, Slot *slot)
{
    const LineStream *s = g->s;
    LineTally t;
    slot->clean = slot->clean && (s->words || plain_bytes(slot->in[0].data(), slot->in[0].size())) &&
                  tally_plain_lines(slot->in[0].data(), slot->in[0].size(), s->counting,
                                    s->words ? -1 : kUncountedLines, &t) &&
                  !t.long_line;
    slot->lines[0] = slot->clean ? t.numbered : 0;
    slot->data = slot->clean ? t.data : 0;
}

// Cuts the part of the second input that holds as many data lines as the piece of the first,
// the pieces in order: whole blocks by their counts, then the lines up to the cut. Past the
// second input's end the one pass pairs what is left, as it says when one input is short.
// A piece whose part of the second input would hold more than this many times the bytes of a
// piece and of its first input's part is not paired: the one pass reads from it on, and the ring
// never holds a second input out of all proportion to the first.
constexpr size_t kSecondPartFactor = 8;

void pair_piece(Ring *g, Slot *slot)
{
    const size_t most_bytes = kSecondPartFactor * (stream_piece_bytes(g->s) + slot->in[0].size());
    slot->second.clear();
    Mark taken = g->taken; // of block k
    size_t k = 0, bytes = 0;
    int need = slot->data, numbered = 0;
    while (slot->clean && need > 0) {
        std::shared_ptr<const Block> b = counted_block(g, k);
        if (!b || !b->clean || bytes > most_bytes) {
            slot->clean = false;
            break;
        }
        const Mark &last = b->marks.back();
        if (last.data - taken.data < need) {
            slot->second.push_back({b, taken.end, last.end});
            bytes += last.end - taken.end;
            need -= last.data - taken.data;
            numbered += last.numbered - taken.numbered;
            taken = {0, 0, 0};
            k++;
            continue;
        }
        // The first mark with enough data lines; the count goes on from the one before it.
        size_t m = 0;
        while (b->marks[m].data - taken.data < need)
            m++;
        Mark from = m > 0 && b->marks[m - 1].end > taken.end ? b->marks[m - 1] : taken;
        LineTally t;
        tally_plain_lines(b->bytes.data() + from.end, b->marks[m].end - from.end, g->s->counting,
                          need - (from.data - taken.data), &t);
        Mark cut = {from.end + t.end, from.numbered + t.numbered, from.data + t.data};
        slot->second.push_back({b, taken.end, cut.end});
        numbered += cut.numbered - taken.numbered;
        need = 0;
        taken = cut;
    }
    if (!slot->clean) {
        slot->second.clear();
        return;
    }
    std::lock_guard<std::mutex> hold(g->lock);
    g->ahead.erase(g->ahead.begin(), g->ahead.begin() + static_cast<long>(k));
    g->taken = taken;
    slot->lines[1] = numbered;
}

// Puts a piece's part of the second input into its own bytes, on the thread about to read them.
void gather_second(Slot *slot)
{
    for (const Span &span : slot->second)
        slot->in[1].insert(slot->in[1].end(), span.block->bytes.begin() + static_cast<long>(span.from),
                           span.block->bytes.begin() + static_cast<long>(span.to));
    slot->second.clear();
}

// Converts a piece ahead of its turn into its own output, its messages held back.
void convert_piece(const Ring *g, Slot *slot)
{
    const LineStream *s = g->s;
    gather_second(slot);
    const size_t carry_size = g->start_carry.size();
    slot->carry.resize((carry_size + sizeof(CacheLine) - 1) / sizeof(CacheLine));
    unsigned char *carry = carry_bytes(&slot->carry);
    if (carry_size > 0)
        std::memcpy(carry, g->start_carry.data(), carry_size);
    // The loop writes through a copy on this thread's stack: the slot's own lies beside fields
    // that other threads read, and every write moves it.
    ByteSink out = slot->out.sink;
    sink_rewind(&out);
    DataOut record = g->out;
    record.sink = &out;
    LineReader r[2];
    for (int i = 0; i < s->inputs; i++) {
        reader_init(&r[i], piece_source(slot->in[i]), s->counting);
        r[i].number = slot->base[i];
    }
    messages_hold_in_thread(true);
    bool went_on = s->loop(r, &record, carry, s->tool);
    // A piece that ran short of memory is done again in order, as one that printed.
    slot->printed = messages_came_in_thread() || sink_failed(&out) || !went_on;
    messages_hold_in_thread(false);
    slot->out.sink = out;
}

// Puts a converted piece into the output in its turn; a piece that printed is done again here,
// on the real streams, from where the output stands.
void write_piece(Ring *g, Slot *slot)
{
    LineStream *s = g->s;
    if (slot->printed) {
        LineReader r[2];
        for (int i = 0; i < s->inputs; i++) {
            reader_init(&r[i], piece_source(slot->in[i]), s->counting);
            r[i].number = slot->base[i];
        }
        g->ended = !s->loop(r, s->out, s->carry, s->tool);
        for (int i = 0; i < s->inputs; i++)
            g->number[i] = r[i].number;
        return;
    }
    const ByteSink &piece = slot->out.sink;
    if (piece.at > piece.begin)
        sink_write(s->out->sink, piece.begin, static_cast<size_t>(piece.at - piece.begin));
    if (slot->lines[0] > 0 && s->carry_size > 0)
        std::memcpy(s->carry, carry_bytes(&slot->carry), s->carry_size);
    for (int i = 0; i < s->inputs; i++)
        g->number[i] = slot->base[i] + slot->lines[i];
}

// Hands out the bases of the pieces counted in order.
void settle_bases(Ring *g)
{
    while (g->next_base < g->next_read) {
        Slot &slot = g->at(g->next_base);
        if (slot.stage < PAIRED || !slot.clean)
            return;
        for (int i = 0; i < 2; i++) {
            slot.base[i] = g->base_number[i];
            g->base_number[i] += slot.lines[i];
        }
        slot.based = true;
        g->next_base++;
    }
}

void run_ring(void *ctx, int)
{
    Ring *g = static_cast<Ring *>(ctx);
    std::unique_lock<std::mutex> hold(g->lock);
    for (;;) {
        progress_look();
        if (g->stop || (g->input_done && g->next_write == g->next_read))
            break;
        Slot &next_out = g->at(g->next_write);
        if (!g->writing && g->next_write < g->next_read && next_out.stage >= PAIRED && !next_out.clean) {
            // From here on the one pass reads, once every thread is out.
            g->stop = true;
            break;
        }
        if (!g->writing && g->next_write < g->next_read && next_out.stage == CONVERTED) {
            g->writing = true;
            pass_on(g, &hold);
            write_piece(g, &next_out);
            hold.lock();
            g->stop = g->ended;
            next_out.stage = FREE;
            g->writing = false;
            g->next_write++;
            continue;
        }
        Slot &next_in = g->at(g->next_read);
        if (!g->reading && !g->input_done && next_in.stage == FREE) {
            g->reading = true;
            next_in.stage = READING;
            pass_on(g, &hold);
            read_piece(g, &next_in);
            hold.lock();
            g->reading = false;
            // Nothing after a piece that is not clean is read in pieces.
            g->input_done = g->at_end[0] || !next_in.clean;
            if (next_in.in[0].empty() && next_in.clean) {
                next_in.stage = FREE;
            } else {
                next_in.stage = READ;
                next_in.based = false;
                g->next_read++;
            }
            continue;
        }
        if (g->s->inputs == 2 && !g->reading_ahead && !g->ahead_done && !g->paired_all &&
            g->ahead.size() < kAheadBlocks) {
            read_ahead(g, &hold);
            continue;
        }
        std::shared_ptr<Block> uncounted;
        for (const std::shared_ptr<Block> &b : g->ahead)
            if (!b->counting) {
                uncounted = b;
                break;
            }
        if (uncounted) {
            count_in_turn(g, uncounted.get(), &hold);
            continue;
        }
        Slot &next_pair = g->at(g->next_pair);
        if (g->s->inputs == 2 && !g->pairing && !g->paired_all && g->next_pair < g->next_read &&
            next_pair.stage == COUNTED) {
            g->pairing = true;
            next_pair.stage = PAIRING;
            pass_on(g, &hold);
            pair_piece(g, &next_pair);
            hold.lock();
            g->pairing = false;
            g->paired_all = !next_pair.clean;
            next_pair.stage = PAIRED;
            g->next_pair++;
            settle_bases(g);
            continue;
        }
        Slot *task = nullptr;
        for (long long p = g->next_write; p < g->next_read && !task; p++) {
            Slot &slot = g->at(p);
            if (slot.stage == READ || (slot.stage == PAIRED && slot.clean && slot.based))
                task = &slot;
        }
        if (!task) {
            g->change.wait(hold);
            continue;
        }
        if (task->stage == READ) {
            task->stage = COUNTING;
            pass_on(g, &hold);
            count_piece(g, task);
            hold.lock();
            // One input needs no pairing.
            task->stage = g->s->inputs < 2 ? PAIRED : COUNTED;
            settle_bases(g);
        } else {
            task->stage = CONVERTING;
            pass_on(g, &hold);
            convert_piece(g, task);
            hold.lock();
            task->stage = CONVERTED;
        }
    }
    g->change.notify_all();
}

#endif

int stream_through(LineStream *s)
{
    LineReader start;
    reader_init(&start, nullptr, s->counting);
    const int numbers[2] = {start.number, start.number};
    const int threads = thread_count();
    struct stat st;
    const long at = std::ftell(s->in[0]);
    bool regular = fstat(fileno(s->in[0]), &st) == 0 && S_ISREG(st.st_mode) && at >= 0;
    if (threads < 2 || (regular && st.st_size - at <= pieces_from_bytes()))
        return one_pass(s, nullptr, numbers);
#if defined(TALLY_NO_THREADS)
    return one_pass(s, nullptr, numbers);
#else
    Ring g;
    g.s = s;
    g.out = s->out ? *s->out : DataOut{nullptr, 'R', 0, 0};
    if (s->carry_size > 0)
        g.start_carry.assign(static_cast<const unsigned char *>(s->carry),
                             static_cast<const unsigned char *>(s->carry) + s->carry_size);
    g.slots.resize(static_cast<size_t>(threads) + kSlotsBeyondThreads);
    for (int i = 0; i < 2; i++)
        g.base_number[i] = g.number[i] = numbers[i];
    // A stream of unknown size shows how large it is only as it is read: a short one is the
    // one pass over what was read.
    if (!regular) {
        read_more(&g, 0, static_cast<size_t>(pieces_from_bytes()) + 1);
        if (g.at_end[0]) {
            std::vector<Bytes> held[2];
            held[0].push_back(std::move(g.unfinished[0]));
            return one_pass(s, held, numbers);
        }
    }
    parallel_for(threads, threads, run_ring, &g);
    if (g.ended)
        return g.number[0];
    // The rest, from the first piece not written on, for the one pass.
    std::vector<Bytes> held[2];
    for (long long p = g.next_write; p < g.next_read; p++) {
        gather_second(&g.at(p));
        for (int i = 0; i < s->inputs; i++)
            held[i].push_back(std::move(g.at(p).in[i]));
    }
    // The second input's blocks from where the pairing stands, then what its reader left over.
    for (const std::shared_ptr<Block> &b : g.ahead) {
        held[1].emplace_back(b->bytes.begin() + static_cast<long>(g.taken.end), b->bytes.end());
        g.taken = {0, 0, 0};
    }
    held[0].push_back(std::move(g.unfinished[0]));
    held[1].push_back(std::move(g.unfinished[1]));
    return one_pass(s, held, g.number);
#endif
}

} // namespace

int run_line_stream(LineStream *s)
{
    // The meter follows the first input's bytes.
    progress_start_reading(s->in[0]);
    int last = stream_through(s);
    progress_end();
    return last;
}
