// Files for the unit tests: a fresh folder removed with all it holds, and streams over given bytes.
#ifndef TALLY_TEMPDIR_H
#define TALLY_TEMPDIR_H

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

struct TempDir {
    std::string path;

    TempDir()
    {
        char templ[] = "/tmp/tally-unit-XXXXXX";
        if (mkdtemp(templ))
            path = templ;
    }
    ~TempDir()
    {
        nftw(
            path.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // Writes content (any bytes) to name inside the folder and returns its path.
    std::string file(const std::string &name, const std::string &content) const
    {
        std::string p = path + "/" + name;
        FILE *fp = std::fopen(p.c_str(), "wb");
        if (fp) {
            std::fwrite(content.data(), 1, content.size(), fp);
            std::fclose(fp);
        }
        return p;
    }
};

// A stream over exactly these bytes, buffered in buffer when one is given.
inline FILE *stream_of(const std::string &bytes, char *buffer = nullptr, size_t buffer_size = 0)
{
    FILE *fp = std::tmpfile();
    if (buffer)
        std::setvbuf(fp, buffer, _IOFBF, buffer_size);
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    std::rewind(fp);
    return fp;
}

#endif
