#include "io/stdinput.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fatal.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;

// Standard input read through a stream of its own: until the type header is read every byte is
// also kept in a temporary file, and a rewind to the start (the reader's answer to a file without
// a header) reads the kept bytes again before going on with standard input.
struct Replay {
    FILE *kept;      // what was read so far, while recording; null after
    bool recording;
    bool replaying;
};

ssize_t replay_read(void *cookie, char *buf, size_t size)
{
    Replay *r = static_cast<Replay *>(cookie);
    if (r->replaying) {
        size_t n = std::fread(buf, 1, size, r->kept);
        if (n > 0)
            return static_cast<ssize_t>(n);
        r->replaying = false;
        std::fclose(r->kept);
        r->kept = nullptr;
    }
    ssize_t n;
    do
        n = read(0, buf, size);
    while (n < 0 && errno == EINTR);
    if (n > 0 && r->recording &&
        std::fwrite(buf, 1, static_cast<size_t>(n), r->kept) != static_cast<size_t>(n))
        return -1;
    return n;
}

// Only the one rewind: the stream is no file, so a position is never told.
int replay_seek(void *cookie, off64_t *pos, int whence)
{
    Replay *r = static_cast<Replay *>(cookie);
    if (whence != SEEK_SET || *pos != 0 || !r->recording)
        return -1;
    r->recording = false;
    r->replaying = true;
    std::rewind(r->kept);
    return 0;
}

int replay_close(void *cookie)
{
    Replay *r = static_cast<Replay *>(cookie);
    if (r->kept)
        std::fclose(r->kept);
    std::free(r);
    return 0;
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
    Replay *r = static_cast<Replay *>(std::calloc(1, sizeof(Replay)));
    if (!r || !(r->kept = std::tmpfile()))
        no_copy();
    r->recording = true;
    cookie_io_functions_t io = {replay_read, nullptr, replay_seek, replay_close};
    FILE *fp = open_buffered(fopencookie(r, "r", io));
    if (!fp)
        no_copy();
    TypedFile *tf = stream_open_read(fp, kStdName);
    if (r->recording) {
        // The header was found: nothing read so far is wanted again.
        r->recording = false;
        std::fclose(r->kept);
        r->kept = nullptr;
    }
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
