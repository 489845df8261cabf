// The frame's walk and default name on any command line: NUL-separated arguments, the last one
// the output suffix. Runs in an empty folder, so that no name reaches an existing file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    char templ[] = "/tmp/tally-fuzz-frame-XXXXXX";
    if (!mkdtemp(templ) || chdir(templ) != 0)
        std::abort();
    static std::string dir = templ;
    std::atexit([] { rmdir(dir.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string all(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::vector<std::string> args;
    for (size_t at = 0;;) {
        size_t nul = all.find('\0', at);
        args.push_back(all.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
        if (nul == std::string::npos)
            break;
        at = nul + 1;
    }
    std::string suffix = args.back().substr(0, 16);
    args.pop_back();

    Frame f;
    frame_init(&f, "fuzz", 1 + (data[0] & 1), (data[0] & 2) != 0);
    f.guard_after_walk = (data[0] & 4) != 0;
    for (const std::string &a : args) {
        // Names that could leave the empty folder, and standard input, are not fuzzed.
        if (a[0] == '/' || a.find("..") != std::string::npos || a == "-")
            continue;
        ArgKind kind = frame_next(&f, a.c_str());
        if (kind == ARG_TOO_LONG && a.size() < static_cast<size_t>(kNameSize - 1))
            std::abort();
    }
    if (f.names > 0) {
        NameResult r = frame_default_name(&f, suffix.c_str());
        if (std::strlen(f.output_name) >= static_cast<size_t>(kNameSize))
            std::abort();
        if (r == NAME_OK && std::strncmp(f.output_name, f.input_name[0], std::strlen(f.output_name) - suffix.size()))
            std::abort();
    }
    for (int i = 0; i < f.inputs && i < f.names; i++) {
        if (f.input[i]->fp)
            std::fclose(f.input[i]->fp);
        std::free(f.input[i]);
    }
    return 0;
}
