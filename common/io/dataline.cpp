#include "io/dataline.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernels/bytescan.h"
#include "text/linescan.h"
#include "base/messages.h"
#include "numio.h"

void write_real_entry(TypedFile *out, int k, double value, const char *word)
{
    if (word && out->cols <= 1) {
        char text[kNumTextSize + 1];
        out_printf(out->fp, "%d\t%s\n", k, e_text(value, word, text));
        return;
    }
    if (out->cols > 1)
        out_printf(out->fp, "%d %d\t%e\n", k / out->cols, k % out->cols, value);
    else
        out_printf(out->fp, "%d\t%e\n", k, value);
}

void reader_init(LineReader *r, FILE *fp, LineCount counting, ReaderVoice voice)
{
    r->fp = fp;
    r->counting = counting;
    r->voice = voice;
    r->number = counting == COUNT_FILE_LINES ? 2 : 0;
    r->ended = false;
    r->rest = 0;
    r->failed_words = 0;
    r->delims = r->nuls = 0;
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

bool next_data_line(LineReader *r)
{
    while (!r->ended) {
        // The common line is taken here, and a short one has its bytes marked for the word
        // split; any other goes through Read_Line.
        if (take_marked_line(r->fp, r->line, kLineSize, &r->delims, &r->nuls) < 0) {
            r->ended = (r->voice == READ_QUIETLY ? read_line_quietly(r->fp, r->line, kLineSize)
                                                 : Read_Line(r->fp, r->line, kLineSize)) != 0;
        }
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

void write_words(FILE *fp, [[maybe_unused]] const LineReader *r, const char *first, const char *second)
{
#if defined(TALLY_STREAM_BUFFERS) && defined(TALLY_VECTOR_CODE)
    // A marked line's words are copied from the stream's buffer, where nothing was stored
    // lately, not from the line just stored (a wide load of it would wait for those stores), in
    // sixteen-byte pieces that may run past the word's end but stay inside the bytes read. The
    // line and its line break lie right before the stream's read position; its terminator is
    // the highest of the marks.
    constexpr int kRoom = 2 * (kMarkedLineSize + 16);
    BufferRoom room = write_buffer_room(fp);
    BufferedBytes in = read_buffer(r->fp);
    const char *source = r->nuls ? in.begin - (64 - __builtin_clzll(r->nuls)) : in.end;
    if (room.end - room.begin >= kRoom && in.end - source >= kMarkedLineSize + 16) {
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
        write_buffer_advance(fp, at);
        return;
    }
#endif
    if (second)
        out_printf(fp, "%s\t%s\n", first, second);
    else
        out_printf(fp, "%s\n", first);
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
    w->fp = fp;
    w->ended = false;
    w->word[0] = '\0';
}

// The white space of a plain list (isspace in the C locale), one bit test a byte.
static bool is_space(int ch)
{
    constexpr uint64_t kSpaces = 1ull << ' ' | 1ull << '\t' | 1ull << '\n' | 1ull << '\r' | 1ull << '\v' | 1ull << '\f';
    return static_cast<unsigned>(ch) <= ' ' && (kSpaces >> ch & 1);
}

WordResult read_word(WordReader *w)
{
    w->word[0] = '\0';
    if (w->ended)
        return WORD_END;
    int ch;
    do
        ch = getc_unlocked(w->fp);
    while (ch != EOF && is_space(ch));
    if (ch == EOF) {
        w->ended = true;
        return WORD_END;
    }
    int n = 0;
    bool cut = false;
    w->word[n++] = static_cast<char>(ch);
    // The common word, short and ended inside the buffer: found and copied sixteen bytes at once.
    BufferedBytes in = read_buffer(w->fp);
    if (in.end - in.begin >= 16) {
        int len = short_word_length(in.begin);
        if (len >= 0) {
            std::memcpy(w->word + n, in.begin, 16);
            read_buffer_advance(w->fp, in.begin + len);
            w->word[n + len] = '\0';
            return WORD_OK;
        }
    }
    for (;;) {
        // The word's rest straight out of the stream's buffer where it can be seen: the white
        // space that ends it stays there unread, so nothing has to be put back.
        BufferedBytes in = read_buffer(w->fp);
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
        read_buffer_advance(w->fp, s);
        if (s < in.end)
            break;
        ch = getc_unlocked(w->fp);
        if (ch == EOF) {
            w->ended = true;
            break;
        }
        if (is_space(ch)) {
            ungetc(ch, w->fp);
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

void skip_line(WordReader *w)
{
    if (w->ended)
        return;
    int ch;
    do
        ch = getc_unlocked(w->fp);
    while (ch != EOF && ch != '\n');
    if (ch == EOF)
        w->ended = true;
}
