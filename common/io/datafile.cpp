#include "datafile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "io/tagscan.h"
#include "text/linescan.h"
#include "base/fatal.h"
#include "base/messages.h"
#include "numio.h"
#include "base/outfile.h"
#include "textutil.h"

namespace {

constexpr size_t kStreamBufferSize = 1 << 16;
constexpr char kBell = 7;

// A record and the buffer of its stream come in one block: glibc takes a buffer size only
// together with the buffer, and the block goes when the record goes (after the stream).
constexpr size_t kRecordSpace = (sizeof(TypedFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                alignof(std::max_align_t);

TypedFile *new_record(size_t buffer_size)
{
    TypedFile *tf = static_cast<TypedFile *>(std::malloc(kRecordSpace + buffer_size));
    if (!tf)
        fatal("ERROR: No memory for a file record.");
    return tf;
}

// A directory opens for reading on POSIX but yields no data; it is no data file. The stream
// is fully buffered, in buffer when one is given (of kStreamBufferSize bytes). An output is
// replaced whole or not at all (outfile.h).
FILE *open_stream(const char *path, const char *mode, char *buffer)
{
    FILE *fp = mode[0] == 'w' && outfile_wanted ? outfile_open(path, mode) : std::fopen(path, mode);
    if (!fp)
        return nullptr;
    struct stat st;
    if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(fp);
        return nullptr;
    }
    std::setvbuf(fp, buffer, _IOFBF, kStreamBufferSize);
    return fp;
}

// Opens path for the record, its stream buffered in the record's block.
FILE *record_open(TypedFile *tf, const char *path, const char *mode)
{
    return open_stream(path, mode, reinterpret_cast<char *>(tf) + kRecordSpace);
}

}  // namespace

// setvbuf with no buffer keeps the C library's small one (4 KiB in glibc), so plain streams
// take theirs from a few static blocks; a tool opens one or two. The blocks are never handed
// back: a stream may still use its block until the process ends.
FILE *plain_open(const char *path, const char *mode)
{
    constexpr int kPlainBuffers = 4;
    static char buffers[kPlainBuffers][kStreamBufferSize];
    static int used = 0;
    FILE *fp = open_stream(path, mode, used < kPlainBuffers ? buffers[used] : nullptr);
    if (fp && used < kPlainBuffers)
        used++;
    return fp;
}

TypedFile *plain_stream_record(FILE *fp)
{
    TypedFile *tf = new_record(0);
    tf->rows = -1;
    tf->cols = 0;
    tf->dtype = 'R';
    tf->fp = fp;
    return tf;
}

TypedFile *plain_open_record(const char *path)
{
    return plain_stream_record(plain_open(path, "r"));
}

[[noreturn]] static void bad_dimension(const char *which, const char *word)
{
    fatal_as_written("ERROR: Bad Matrix %s Dimension '%s'\n.", which, word);
}

void xml_parse(FILE *fp, char *tag, char *contents, int tag_size, int contents_size)
{
    xml_get_next_tag(fp, tag, tag_size);
    xml_get_contents(fp, contents, contents_size);
}

static TypedFile *read_type_header(TypedFile *tf, const char *path);
static TypedFile *write_type_header(TypedFile *tf, char dtype, int rows, int cols);

TypedFile *file_open_read(const char *path)
{
    TypedFile *tf = new_record(kStreamBufferSize);
    tf->fp = record_open(tf, path, "r");
    return read_type_header(tf, path);
}

TypedFile *stream_open_read(FILE *fp, const char *path)
{
    TypedFile *tf = new_record(0);
    tf->fp = fp;
    return read_type_header(tf, path);
}

// Reads the type header from b into tf's fields (set to a real vector's first), with its
// warnings. Returns false when the first tag is no type tag: the reader is then to go back to
// the first byte; *empty says whether there was none.
template <class Bytes> static bool read_header(TypedFile *tf, const char *path, Bytes b, bool *empty)
{
    tf->dtype = 'R';
    tf->rows = -1;
    tf->cols = 0;
    int first = b.get();
    *empty = first == EOF;
    if (!*empty)
        b.unget(first);
    static char tag[kTagSize], contents[kContentsSize], delims[kContentsSize], word[kContentsSize];
    read_next_tag(b, tag, kTagSize);
    read_tag_contents(b, contents, kContentsSize);
    Next_Word(contents, delims, word, " \t");

    if (strcasecmp(tag, "Type") != 0) {
        msg_printf("\nWARNING: File Type Tag not found as first tag. Unknown file type '%s'.\n", path);
        msg_printf("Guesing type is Real Vector.\n");
        return false;
    }

    int kind = std::toupper(static_cast<unsigned char>(word[0]));
    if (kind == 'C')
        tf->dtype = 'C';
    else if (kind != 'R')
        msg_printf("\nWARNING: Unknown Data type '%s' in file %s.\nGuesing type is Real.\n", word, path);

    Next_Word(contents, delims, word, " \t[");
    int shape = std::toupper(static_cast<unsigned char>(word[0]));
    if (shape == 'M') {
        Next_Word(contents, delims, word, "[,]");
        if (!scan_int(word, &tf->rows))
            bad_dimension("First", word);
        Next_Word(contents, delims, word, ",]");
        if (!scan_int(word, &tf->cols))
            bad_dimension("Second", word);
    } else if (shape != 'V') {
        msg_printf("\nWARNING: Unknown Data structure '%s' in file %s.\nGuesing type is Vector.\n", word, path);
    }

    int ch;
    do
        ch = b.get();
    while (ch != EOF && ch != '\n');
    return true;
}

static TypedFile *read_type_header(TypedFile *tf, const char *path)
{
    bool empty = true;
    if (!tf->fp) {
        tf->dtype = 'R';
        tf->rows = -1;
        tf->cols = 0;
        return tf;
    }
    // Back to the first byte when there is no header. Opening the name again would wait forever
    // on a pipe whose writer is gone; a pipe cannot go back, and unless it held nothing its
    // bytes are read and lost, so it does not open.
    if (!read_header(tf, path, StreamBytes{tf->fp}, &empty) && std::fseek(tf->fp, 0, SEEK_SET) != 0 && !empty) {
        std::fclose(tf->fp);
        tf->fp = nullptr;
    }
    return tf;
}

TypedFile *source_open_read(ByteSource *src, FILE *fp, const char *path, bool *found)
{
    TypedFile *tf = new_record(0);
    tf->fp = fp;
    bool empty;
    *found = read_header(tf, path, SourceBytes{src}, &empty);
    return tf;
}

TypedFile *file_open_write(const char *path, char dtype, int rows, int cols)
{
    TypedFile *tf = new_record(kStreamBufferSize);
    tf->fp = record_open(tf, path, "w");
    return write_type_header(tf, dtype, rows, cols);
}

int file_close(TypedFile *tf)
{
    if (!tf)
        return 0;
    int status = 0;
    // The stream's buffer lies in the record's block: the stream goes first.
    if (tf->fp) {
        bool failed = std::ferror(tf->fp) != 0;
        status = std::fclose(tf->fp) != 0 || failed ? EOF : 0;
    }
    std::free(tf);
    return status;
}

TypedFile *stream_open_write(FILE *fp, char dtype, int rows, int cols)
{
    TypedFile *tf = new_record(0);
    tf->fp = fp;
    return write_type_header(tf, dtype, rows, cols);
}

static TypedFile *write_type_header(TypedFile *tf, char dtype, int rows, int cols)
{
    tf->dtype = dtype;
    tf->rows = rows;
    tf->cols = cols;
    if (!tf->fp)
        return tf;
    std::fputs(dtype == 'R' ? "!<Type> Real, " : "!<Type> Complex ", tf->fp);
    if (cols > 1)
        std::fprintf(tf->fp, "Matrix[%d,%d]", rows, cols);
    else
        std::fputs("Vector", tf->fp);
    std::fputs(" </Type>\n", tf->fp);
    return tf;
}

// Copies at most room characters that need no rule of their own (none is a line break or a
// '/', which may open a comment) straight out of the reader's window to out, and returns their
// number. The character loop then reads the one that stopped the run; this only saves it the
// work for the plain characters. Where the buffer is not visible it copies none.
template <class Bytes> static inline int take_plain_run(Bytes b, char *out, int room)
{
    return take_bytes_before(b, out, room, '\n', '/');
}

// Read_Line over any window, with its too-long message printed only when kReport is set. Kept
// out of line: the common line never gets here (see take_plain_line in text/linescan.h).
template <bool kReport, class Bytes>
__attribute__((noinline)) static int read_logical_line(Bytes b, char *line, int limit)
{
    int n = 0;
    int p = ' ';
    bool broken = false;  // a block comment held a line break
    bool too_long = false;

    for (;;) {
        // Most lines lie whole in the window with no '/' in them: copied in one run,
        // their line break taken straight from it. Any other line goes on below from
        // where the run stopped, just as if the character loop had copied it.
        if (!b.at_eof() && !b.failed()) {
            n = take_plain_run(b, line, limit - 1);
            if (n > 0) {
                p = static_cast<unsigned char>(line[n - 1]);
                BufferedBytes rest = b.window();
                if (rest.begin < rest.end && *rest.begin == '\n') {
                    b.advance(rest.begin + 1);
                    p = '\n';
                }
            }
        }
        while (!too_long) {
            if (b.at_eof() || b.failed())
                break;
            if (p == '\n' && n > 0)
                break;
            if (p != '/') {
                int taken = take_plain_run(b, line + n, limit - 1 - n);
                if (taken > 0) {
                    n += taken;
                    p = static_cast<unsigned char>(line[n - 1]);
                }
            }
            int ch = b.get();
            if (ch == EOF)
                break;
            if (ch == '*' && p == '/') {
                int prev = '*';
                while ((ch = b.get()) != EOF) {
                    if (ch == '\n')
                        broken = true;
                    if (prev == '*' && ch == '/')
                        break;
                    prev = ch;
                }
                n--;
                if (broken) {
                    p = '\n';
                    continue;
                }
                ch = ' ';
            } else if (ch == '\n') {
                p = '\n';
                continue;
            }
            line[n++] = static_cast<char>(ch);
            p = ch;
            if (n >= limit) {
                // The character at the limit starts the next logical line; a one-byte buffer
                // holds none, so there it is dropped, or the reader would never move on.
                n--;
                if (n > 0)
                    b.unget(static_cast<unsigned char>(line[n]));
                line[n] = '\0';
                if (kReport)
                    data_error("ERROR: Line too long '%s'.%c\n", line, kBell);
                too_long = true;
            }
        }

        if (!too_long && n > 0 && line[n - 1] == '\r')
            n--;
        line[n] = '\0';
        if (b.at_eof() || b.failed())
            return 1;
        const char *first = line;
        while (*first == ' ' || *first == '\t')
            first++;
        if (*first != '!')
            return 0;
        n = 0;
        p = ' ';
        broken = false;
        too_long = false;
    }
}

// The common line is taken before anything else (take_plain_line).
template <bool kReport, class Bytes> static inline int read_line(Bytes b, char *line, int limit)
{
    int n = take_plain_line(b, line, limit);
    if (n < 0)
        return read_logical_line<kReport>(b, line, limit);
    line[n] = '\0';
    return 0;
}

int Read_Line(FILE *fp, char *line, int limit) { return read_line<true>(StreamBytes{fp}, line, limit); }

int read_line_quietly(FILE *fp, char *line, int limit) { return read_line<false>(StreamBytes{fp}, line, limit); }

int read_source_line(ByteSource *s, char *line, int limit, bool report)
{
    if (s->on_stream)
        return report ? Read_Line(s->fp, line, limit) : read_line_quietly(s->fp, line, limit);
    return report ? read_line<true>(SourceBytes{s}, line, limit) : read_line<false>(SourceBytes{s}, line, limit);
}

void Next_Word(char *line, char *delims, char *word, const char *delimset)
{
    size_t lead = std::strspn(line, delimset);
    std::memcpy(delims, line, lead);
    delims[lead] = '\0';
    size_t len = std::strcspn(line + lead, delimset);
    std::memcpy(word, line + lead, len);
    word[len] = '\0';
    size_t rest = std::strlen(line + lead + len);
    std::memmove(line, line + lead + len, rest + 1);
}
