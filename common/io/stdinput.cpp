#include "io/stdinput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "text/bytesource.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;

// Standard input's head, read from its descriptor while the type header is looked for, part by
// part. A file goes back by its offset, so only the bytes read are counted. From a pipe they are
// kept to be read again when there is no header: past kHeldInMemory in a temporary file, so that
// a long input without a header costs disk, not memory.
constexpr size_t kHeldInMemory = 1 << 20;

struct HeadParts {
    bool seekable;
    off_t read_in = 0;
    std::vector<std::vector<char>> parts;  // after the spill's bytes
    size_t held = 0;                       // bytes in parts
    FILE *spill = nullptr;
};

[[noreturn]] void no_copy();

// Moves the parts read so far, all of them read through, to the spill.
void spill_parts(HeadParts *h)
{
    if (!h->spill && !(h->spill = std::tmpfile()))
        no_copy();
    for (const std::vector<char> &part : h->parts)
        if (std::fwrite(part.data(), 1, part.size(), h->spill) != part.size())
            no_copy();
    h->parts.clear();
    h->held = 0;
}

bool read_head_part(ByteSource *s)
{
    HeadParts *h = static_cast<HeadParts *>(s->more);
    // The window is read through when it is refilled: a file needs none of it again.
    if (h->seekable)
        h->parts.clear();
    else if (h->held > kHeldInMemory)
        spill_parts(h);
    std::vector<char> part(kBufferSize);
    ssize_t n;
    do
        n = read(0, part.data(), part.size());
    while (n < 0 && errno == EINTR);
    // A read error ends the head as the end does; standard input's stream finds it again.
    if (n <= 0)
        return false;
    part.resize(static_cast<size_t>(n));
    h->read_in += n;
    h->held += static_cast<size_t>(n);
    h->parts.push_back(std::move(part));
    s->begin = h->parts.back().data();
    s->end = s->begin + n;
    return true;
}

FILE *open_buffered(FILE *fp)
{
    if (fp)
        std::setvbuf(fp, nullptr, _IOFBF, kBufferSize);
    return fp;
}

int copy_fd = -1;  // the copy of standard input, for stdin_reopen_read

[[noreturn]] void no_copy()
{
    fatal("ERROR: Can't keep a copy of standard input.");
}

}  // namespace

bool is_std_name(const char *name) { return std::strcmp(name, kStdName) == 0; }

TypedFile *stdin_open_read(bool copy)
{
    if (copy) {
        FILE *tmp = std::tmpfile();
        if (!tmp)
            no_copy();
        static char chunk[kBufferSize];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            if (std::fwrite(chunk, 1, n, tmp) != n)
                no_copy();
        bool unread = std::ferror(stdin) != 0;
        if (std::fflush(tmp) != 0 || (copy_fd = dup(fileno(tmp))) < 0)
            no_copy();
        std::fclose(tmp);
        TypedFile *tf = stdin_reopen_read();
        // Standard input that could not be read to its end is no input: the tool says so.
        if (unread) {
            std::fclose(tf->fp);
            tf->fp = nullptr;
        }
        return tf;
    }
    // A file can go back: it is read on from the first byte the header left, and nothing is kept.
    struct stat st;
    const off_t start = fstat(0, &st) == 0 && S_ISREG(st.st_mode) ? lseek(0, 0, SEEK_CUR) : -1;
    HeadParts h;
    h.seekable = start >= 0;
    ByteSource head = memory_source(nullptr, 0);
    head.refill = read_head_part;
    head.more = &h;
    bool found;
    TypedFile *tf = source_open_read(&head, stdin_plain(), kStdName, &found);
    if (h.seekable) {
        off_t unused = found ? (head.end - head.begin) + (head.pushed != EOF ? 1 : 0) : h.read_in;
        if (lseek(0, start + h.read_in - unused, SEEK_SET) < 0)
            no_copy();
        return tf;
    }
    std::vector<std::vector<char>> unread;
    if (found) {
        // What the header left of the last part read, and a byte put back before it.
        std::vector<char> rest;
        if (head.pushed != EOF)
            rest.push_back(static_cast<char>(head.pushed));
        rest.insert(rest.end(), head.begin, head.end);
        unread.push_back(std::move(rest));
        if (h.spill)
            std::fclose(h.spill);
        h.spill = nullptr;
    } else {
        unread = std::move(h.parts);
        if (h.spill && (std::fflush(h.spill) != 0 || std::fseek(h.spill, 0, SEEK_SET) != 0))
            no_copy();
    }
    put_before_stream(tf->fp, std::move(unread), h.spill);
    return tf;
}

TypedFile *stdin_reopen_read()
{
    int fd = copy_fd < 0 ? -1 : dup(copy_fd);
    if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
        no_copy();
    FILE *fp = open_buffered(fdopen(fd, "r"));
    if (!fp)
        no_copy();
    return stream_open_read(fp, kStdName);
}

FILE *stdin_plain() { return open_buffered(stdin); }
