// The data-file reader on any bytes: file_open_read on a file holding them, then Read_Line and
// Next_Word to the end. The line limit is 500, or 1 to 32 when the first byte is below 32. At 500
// the frame's LineReader must find the same data lines and words.
#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datafile.h"
#include "io/dataline.h"
#include "frame/frame.h"
#include "numio.h"

static std::string g_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The reader's messages would drown the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tally-fuzz-XXXXXX";
    int fd = mkstemp(templ.data());
    if (fd < 0)
        std::abort();
    close(fd);
    g_path = templ;
    std::atexit([] { unlink(g_path.c_str()); });
    return 0;
}

// A header whose matrix dimension does not convert ends the process by design; such inputs are
// left out, since libFuzzer takes every exit for a crash.
static bool ends_the_process(const uint8_t *data, size_t size)
{
    if (size == 0)
        return false;
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!fp)
        std::abort();
    static char tag[kTagSize], contents[kContentsSize], delims[kContentsSize], word[kContentsSize];
    xml_parse(fp, tag, contents);
    std::fclose(fp);
    if (strcasecmp(tag, "Type") != 0)
        return false;
    Next_Word(contents, delims, word, " \t");
    Next_Word(contents, delims, word, " \t[");
    if (std::toupper(static_cast<unsigned char>(word[0])) != 'M')
        return false;
    int dim;
    Next_Word(contents, delims, word, "[,]");
    if (!scan_int(word, &dim))
        return true;
    Next_Word(contents, delims, word, ",]");
    return !scan_int(word, &dim);
}

using Words = std::vector<std::vector<std::string>>;

// The words of the data lines as the frame's rules make them from Read_Line and Next_Word: a line
// whose first word is empty is no data line, and a comment line handed back at the end is dropped.
static Words read_by_the_library(FILE *fp, int limit, size_t size)
{
    Words lines;
    // Exact-size buffers, so that any write past them is seen.
    char *line = static_cast<char *>(std::malloc(limit));
    char *delims = static_cast<char *>(std::malloc(limit));
    char *word = static_cast<char *>(std::malloc(limit));
    // Every call consumes input, so the calls are bounded by the input's size.
    size_t calls = 0;
    int ended;
    do {
        ended = Read_Line(fp, line, limit);
        if (std::strlen(line) >= static_cast<size_t>(limit) || ++calls > size + 2)
            std::abort();
        const char *first = line + std::strspn(line, " \t");
        if (ended && (*first == '\0' || *first == '!'))
            break;
        std::vector<std::string> words;
        for (;;) {
            Next_Word(line, delims, word, kDataDelims);
            if (word[0] == '\0')
                break;
            words.push_back(word);
        }
        if (line[0] != '\0')
            std::abort();
        if (!words.empty())
            lines.push_back(words);
    } while (!ended);
    std::free(line);
    std::free(delims);
    std::free(word);
    return lines;
}

static Words read_by_the_frame(FILE *fp)
{
    Words lines;
    LineReader r;
    reader_init(&r, fp, COUNT_DATA_LINES);
    while (next_data_line(&r)) {
        if (r.number != static_cast<int>(lines.size()) + 1)
            std::abort();
        std::vector<std::string> words;
        for (const char *w = r.word; *w; w = next_word(&r))
            words.push_back(w);
        lines.push_back(words);
    }
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int limit = size > 0 && data[0] < 32 ? data[0] + 1 : kLineSize;
    if (ends_the_process(data, size))
        return 0;
    FILE *fp = std::fopen(g_path.c_str(), "wb");
    if (!fp || std::fwrite(data, 1, size, fp) != size || std::fclose(fp) != 0)
        std::abort();

    TypedFile *tf = file_open_read(g_path.c_str());
    if (!tf->fp || (tf->dtype != 'R' && tf->dtype != 'C'))
        std::abort();
    Words by_library = read_by_the_library(tf->fp, limit, size);
    std::fclose(tf->fp);
    std::free(tf);

    // The frame's reader, which the tools use, must find the same words at the tools' limit.
    if (limit == kLineSize) {
        tf = file_open_read(g_path.c_str());
        if (!tf->fp)
            std::abort();
        if (read_by_the_frame(tf->fp) != by_library)
            std::abort();
        std::fclose(tf->fp);
        std::free(tf);
    }
    return 0;
}
