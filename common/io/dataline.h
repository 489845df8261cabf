#ifndef TALLY_DATALINE_H
#define TALLY_DATALINE_H

#include <cstdint>

#include "complexnum.h"
#include "datafile.h"
#include "text/bytesink.h"
#include "text/bytesource.h"

// Data lines, words and entries as the tools read and write them.

// A data file's lines as they are written: the type and dimensions of its record, and the sink
// its bytes go to (its stream's, or a piece's of the ring).
struct DataOut {
    ByteSink *sink;
    char dtype;
    int rows, cols;
};

inline DataOut data_out(const TypedFile *tf, ByteSink *sink)
{
    return {sink, tf->dtype, tf->rows, tf->cols};
}

// Writes entry k of a real output by its position: "%d\t%e\n" for a vector, "%d %d\t%e\n" with
// the row and column of entry k for a matrix (row-major, out->cols per row).
// `word` is the text the value was read from (or null): a vector's entry copies it when it is
// the value's "%e" text (e_text).
void write_real_entry(DataOut *out, int k, double value, const char *word = nullptr);

inline void write_real_entry(TypedFile *out, int k, double value, const char *word = nullptr)
{
    ByteSink sink = stream_sink(out->fp);
    DataOut o = data_out(out, &sink);
    write_real_entry(&o, k, value, word);
}

// How the lines of an input are numbered in messages.
enum LineCount {
    COUNT_DATA_LINES,  // data lines only, the first is 1
    COUNT_FILE_LINES,  // every delivered line, the first after the header is 3
};

// Whether a reader prints its messages: a line cut at the limit, a word that does not convert.
enum ReaderVoice {
    READ_REPORTING,
    READ_QUIETLY,  // for reading again what was read and reported once
};

// Reads data lines of one input: one logical line in `line`, its current word in `word`, which
// points into `line` (the word is cut off there in place, never copied).
struct LineReader {
    ByteSource src;  // the bytes it reads
    LineCount counting;
    ReaderVoice voice;
    int number;  // the current line's number in messages
    bool ended;
    int rest;    // where the words not yet taken begin in `line`
    int failed_words;  // words read_real_entry / read_complex_entry could not convert, quiet or not
    // For a short line as next_data_line took it, a bit for each of its bytes that is a data
    // delimiter, and one for each NUL byte and the terminator; nuls is 0 for any other line.
    uint64_t delims, nuls;
    // Where a marked line's bytes were taken from, and the end of the window they lay in.
    const char *taken_from, *window_end;
    char line[kLineSize];
    char *word;
};

// A reader of the stream fp (null: of nothing, for its first line number), or of any bytes.
void reader_init(LineReader *r, FILE *fp, LineCount counting, ReaderVoice voice = READ_REPORTING);
void reader_init(LineReader *r, ByteSource src, LineCount counting, ReaderVoice voice = READ_REPORTING);

// Read_Line (report) or read_line_quietly over the bytes of s.
int read_source_line(ByteSource *s, char *line, int limit, bool report);

// Moves to the next line whose first word is not empty and leaves that word in r->word.
// A last line without a line break is used; a comment line at the end is not. Returns false
// at the end of the data. A line cut at the limit prints Read_Line's message unless r is quiet.
bool next_data_line(LineReader *r);

// Splits the next word off the current line into r->word and returns it (empty at the end).
const char *next_word(LineReader *r);

// Writes the words first and second (second may be null), which next_data_line and next_word
// split off the current line, as out_printf(out, "%s\t%s\n", first, second) (or "%s\n" with
// first alone) would. Nothing may be read from the input between the split and this call.
void write_words(ByteSink *out, const LineReader *r, const char *first, const char *second);

// Reads a real entry of the current data line: `index_words` index words (the first into *index
// when index is not null, the others only checked with "%d"), then the value into *value. A word
// that does not convert prints "ERROR <tool>: Reading index 1|index 2|real '%s' on line %d."
// (nothing on a quiet reader, where tool may be null) and leaves its variable as it was.
void read_real_entry(LineReader *r, const char *tool, int index_words, int *index, double *value);

// Reads a complex entry of the current data line: the real part into *re, the imaginary part
// into *im. A part that does not convert prints "ERROR <tool>: Reading real|imaginary '%s' on
// line %d." (nothing on a quiet reader, where tool may be null) and keeps what its variable held.
// words, when given, get the two parts' words, null for a part that did not convert.
void read_complex_entry(LineReader *r, const char *tool, double *re, double *im, const char **words = nullptr);

// For tools that name the file in their reading messages: converts r->word with "%lf"
// (read_int: "%d") into *value. On failure prints
// "ERROR <tool>: Reading <what> '<word>' on line <number> of file '<file>'." and
// leaves *value as it was. Returns whether the word converted.
bool read_double(const char *tool, const char *file, const LineReader *r, const char *what, double *value);
bool read_int(const char *tool, const char *file, const LineReader *r, const char *what, int *value);

// Reads a complex entry in that form: r->word as the real part, the next word as the imaginary
// part, into *part (a failed part keeps what *part held).
void read_complex(const char *tool, const char *file, LineReader *r, ComplexNum *part);

enum WordResult {
    WORD_END,       // no word before the end of input
    WORD_OK,
    WORD_TOO_LONG,  // the word was read whole, but only its start fits `word`
};

// Reads white-space-separated words from a plain stream: a plain list, answers typed at a prompt.
struct WordReader {
    ByteSource own;   // the stream it was given
    ByteSource *src;  // a line reader's bytes, which it reads instead; or null
    bool ended;  // the input ended: every later read finds no word
    char word[kLineSize];
};

void word_reader_init(WordReader *w, FILE *fp);

// A word reader of the bytes r reads, from where r stands (r's own reading goes on from where
// the words stop).
void word_reader_on(WordReader *w, LineReader *r);

// Skips white space (line breaks included) and reads the next word into w->word. The character
// after the word is left unread, so skip_line can still drop the rest of its line.
WordResult read_word(WordReader *w);

// Drops what is left of the current input line, its line break included.
void skip_line(WordReader *w);

#endif
