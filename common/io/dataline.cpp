#include "io/dataline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernels/bytescan.h"
#include "text/linescan.h"
#include "base/messages.h"
#include "numio.h"
#include "text/outprintf.h"

void write_real_entry(DataOut *out, int k, double value, const char *word)
{
    if (word && out->cols <= 1) {
        char text[kNumTextSize + 1];
        out_printf(out->sink, "%d\t%s\n", k, e_text(value, word, text));
        return;
    }
    if (out->cols > 1)
        out_printf(out->sink, "%d %d\t%e\n", k / out->cols, k % out->cols, value);
    else
        out_printf(out->sink, "%d\t%e\n", k, value);
}

void reader_init(LineReader *r, FILE *fp, LineCount counting, ReaderVoice voice)
{
    reader_init(r, stream_source(fp), counting, voice);
}

void reader_init(LineReader *r, ByteSource src, LineCount counting, ReaderVoice voice)
{
    r->src = src;
    r->counting = counting;
    r->voice = voice;
    r->number = counting == COUNT_FILE_LINES ? 2 : 0;
    r->ended = false;
    r->rest = 0;
    r->failed_words = 0;
    r->delims = r->nuls = 0;
    r->taken_from = r->window_end = nullptr;
    r->line[0] = '\0';
    r->word = r->line;
}

namespace {

struct DelimTable {
    bool is[256];
};

constexpr DelimTable data_delims()
{
    DelimTable t{};
    for (const char *d = kDataDelims; *d; d++)
        t.is[static_cast<unsigned char>(*d)] = true;
    return t;
}

constexpr DelimTable kIsDataDelim = data_delims();

}  // namespace

// The common line is taken here, and a short one has its bytes marked for the word split (and
// where they lay kept for write_words); any other goes through Read_Line's rules. False when the
// line needs those rules and they found the end.
template <class Bytes> static inline bool take_line(LineReader *r, Bytes b)
{
    BufferedBytes in = b.window();
    if (take_marked_line(b, r->line, kLineSize, &r->delims, &r->nuls) >= 0) {
        // Stored one by one. Stored as a pair, the two would be read as a pair, with one wide load
        // of the window's ends that waits for the narrow store of its begin the line before.
        r->taken_from = apart(in.begin);
        r->window_end = in.end;
        return true;
    }
    return read_source_line(&r->src, r->line, kLineSize, r->voice == READ_REPORTING) == 0;
}

bool next_data_line(LineReader *r)
{
    while (!r->ended) {
        r->ended = !(r->src.on_stream ? take_line(r, StreamBytes{r->src.fp}) : take_line(r, SourceBytes{&r->src}));
        // At the end, Read_Line hands back what it read even when it is a comment line.
        if (r->ended) {
            const char *first = r->line;
            while (*first == ' ' || *first == '\t')
                first++;
            if (*first == '\0' || *first == '!')
                return false;
        }
        if (r->counting == COUNT_FILE_LINES)
            r->number++;
        r->rest = 0;
        if (next_word(r)[0] == '\0')
            continue;
        if (r->counting == COUNT_DATA_LINES)
            r->number++;
        return true;
    }
    return false;
}

// Next_Word's split with the data delimiters, but walking the line instead of moving its rest to
// the front: this runs for every word of every data line. The delimiter that ends the word
// becomes its terminator; the next word starts after it.
const char *next_word(LineReader *r)
{
    if (r->nuls) {
        // The same split on the marks: the word starts at the first byte from rest on that is
        // no delimiter, and ends at the next delimiter or NUL byte.
        int start = __builtin_ctzll(~r->delims & ~uint64_t{0} << r->rest);
        int end = __builtin_ctzll((r->delims | r->nuls) & ~uint64_t{0} << start);
        // The delimiter that ends the word was stored as its terminator already.
        r->word = r->line + start;
        r->rest = end + static_cast<int>(r->delims >> end & 1);
        return r->word;
    }
    char *p = r->line + r->rest;
    while (kIsDataDelim.is[static_cast<unsigned char>(*p)])
        p++;
    r->word = p;
    p = skip_word_bytes(p, r->line + kLineSize);
    while (*p != '\0' && !kIsDataDelim.is[static_cast<unsigned char>(*p)])
        p++;
    if (*p != '\0')
        *p++ = '\0';
    r->rest = static_cast<int>(p - r->line);
    return r->word;
}

namespace
{

template <class Out>
void write_words_to([[maybe_unused]] Out out, ByteSink *sink, [[maybe_unused]] const LineReader *r,
                    const char *first, const char *second)
{
#if defined(TALLY_VECTOR_CODE)
    // A marked line's words are copied from the window it was taken from, where nothing was
    // stored lately, not from the line just stored (a wide load of it would wait for those
    // stores), in sixteen-byte pieces that may run past the word's end but stay inside the
    // window. Nothing was read since, so the window still holds them.
    constexpr int kRoom = 2 * (kMarkedLineSize + 16);
    BufferRoom room = out.room(kRoom);
    const char *source = r->taken_from;
    if (r->nuls && room.end - room.begin >= kRoom && r->window_end - source >= kMarkedLineSize + 16) {
        uint64_t stops = r->delims | r->nuls;
        char *at = room.begin;
        auto put = [&](const char *word, char after) {
            int start = static_cast<int>(word - r->line);
            int len = __builtin_ctzll(stops >> start);
            const char *from = source + start;
            copy_in_pieces(at, from, len);
            at[len] = after;
            at += len + 1;
        };
        if (second) {
            put(first, '\t');
            put(second, '\n');
        } else
            put(first, '\n');
        out.advance(at);
        return;
    }
#endif
    if (second)
        out_printf(sink, "%s\t%s\n", first, second);
    else
        out_printf(sink, "%s\n", first);
}

// The memory form, apart, so that the stream's form is all the call holds.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void write_words_in_memory(ByteSink *out, const LineReader *r, const char *first, const char *second)
{
    write_words_to(MemoryOut{out}, out, r, first, second);
}

} // namespace

void write_words(ByteSink *out, const LineReader *r, const char *first, const char *second)
{
    if (!out->fp)
        return write_words_in_memory(out, r, first, second);
    write_words_to(StreamOut{out->fp}, out, r, first, second);
}

void read_real_entry(LineReader *r, const char *tool, int index_words, int *index, double *value)
{
    bool report = r->voice == READ_REPORTING;
    const char *word = r->word;
    for (int k = 1; k <= index_words; k++) {
        int checked = 0;
        if (!scan_int(word, k == 1 && index ? index : &checked)) {
            r->failed_words++;
            if (report)
                data_error("ERROR %s: Reading index %d '%s' on line %d.\n", tool, k, word, r->number);
        }
        word = next_word(r);
    }
    if (!scan_double(word, value)) {
        r->failed_words++;
        if (report)
            data_error("ERROR %s: Reading real '%s' on line %d.\n", tool, word, r->number);
    }
}

void read_complex_entry(LineReader *r, const char *tool, double *re, double *im, const char **words)
{
    bool report = r->voice == READ_REPORTING;
    const char *unasked[2];
    const char **word = words ? words : unasked;
    word[0] = r->word;
    if (!scan_double(r->word, re)) {
        word[0] = nullptr;
        r->failed_words++;
        if (report)
            data_error("ERROR %s: Reading real '%s' on line %d.\n", tool, r->word, r->number);
    }
    word[1] = next_word(r);
    if (!scan_double(r->word, im)) {
        word[1] = nullptr;
        r->failed_words++;
        if (report)
            data_error("ERROR %s: Reading imaginary '%s' on line %d.\n", tool, r->word, r->number);
    }
}

static void report_word(const char *tool, const char *file, const LineReader *r, const char *what)
{
    data_error("ERROR %s: Reading %s '%s' on line %d of file '%s'.\n", tool, what, r->word, r->number, file);
}

bool read_double(const char *tool, const char *file, const LineReader *r, const char *what, double *value)
{
    if (scan_double(r->word, value))
        return true;
    report_word(tool, file, r, what);
    return false;
}

bool read_int(const char *tool, const char *file, const LineReader *r, const char *what, int *value)
{
    if (scan_int(r->word, value))
        return true;
    report_word(tool, file, r, what);
    return false;
}

void read_complex(const char *tool, const char *file, LineReader *r, ComplexNum *part)
{
    read_double(tool, file, r, "real", &part->re);
    next_word(r);
    read_double(tool, file, r, "imaginary", &part->im);
}

void word_reader_init(WordReader *w, FILE *fp)
{
    w->own = stream_source(fp);
    w->src = nullptr;
    w->ended = false;
    w->word[0] = '\0';
}

void word_reader_on(WordReader *w, LineReader *r)
{
    word_reader_init(w, nullptr);
    w->src = &r->src;
}

// The white space of a plain list (isspace in the C locale), one bit test a byte.
static bool is_space(int ch)
{
    constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << '\v' | 1ull << '\f';
    return static_cast<unsigned>(ch) <= ' ' && (kSpaces >> ch & 1);
}

template <class Bytes> static WordResult read_word_from(WordReader *w, Bytes b)
{
    w->word[0] = '\0';
    if (w->ended)
        return WORD_END;
    int ch;
    do
        ch = b.get();
    while (ch != EOF && is_space(ch));
    if (ch == EOF) {
        w->ended = true;
        return WORD_END;
    }
    int n = 0;
    bool cut = false;
    w->word[n++] = static_cast<char>(ch);
    // The common word, short and ended inside the window: found and copied sixteen bytes at once.
    BufferedBytes in = b.window();
    if (in.end - in.begin >= 16) {
        int len = short_word_length(in.begin);
        if (len >= 0) {
            std::memcpy(w->word + n, in.begin, 16);
            b.advance(in.begin + len);
            w->word[n + len] = '\0';
            return WORD_OK;
        }
    }
    for (;;) {
        // The word's rest straight out of the window: the white space that ends it stays there
        // unread, so nothing has to be put back.
        BufferedBytes in = b.window();
        const char *s = in.begin;
        while (s < in.end && !is_space(static_cast<unsigned char>(*s)))
            s++;
        size_t len = static_cast<size_t>(s - in.begin), room = static_cast<size_t>(kLineSize - 1 - n);
        if (len > room) {
            cut = true;
            len = room;
        }
        if (len > 0)
            std::memcpy(w->word + n, in.begin, len);
        n += static_cast<int>(len);
        b.advance(s);
        if (s < in.end)
            break;
        ch = b.get();
        if (ch == EOF) {
            w->ended = true;
            break;
        }
        if (is_space(ch)) {
            b.unget(ch);
            break;
        }
        if (n < kLineSize - 1)
            w->word[n++] = static_cast<char>(ch);
        else
            cut = true;
    }
    w->word[n] = '\0';
    return cut ? WORD_TOO_LONG : WORD_OK;
}

static ByteSource *word_source(WordReader *w)
{
    return w->src ? w->src : &w->own;
}

WordResult read_word(WordReader *w)
{
    ByteSource *s = word_source(w);
    return s->on_stream ? read_word_from(w, StreamBytes{s->fp}) : read_word_from(w, SourceBytes{s});
}

void skip_line(WordReader *w)
{
    SourceBytes b{word_source(w)};
    if (w->ended)
        return;
    int ch;
    do
        ch = b.get();
    while (ch != EOF && ch != '\n');
    if (ch == EOF)
        w->ended = true;
}
