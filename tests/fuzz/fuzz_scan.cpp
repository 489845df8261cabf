// scan_int and scan_double against sscanf "%d" and "%lf" on any word: the same result, the same
// value bit for bit, and a failed word leaves the variable as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The tools hand over words of at most 499 characters; longer ones only slow the search.
    if (size > 600)
        return 0;
    std::string word(reinterpret_cast<const char *>(data), size);
    const char *w = word.c_str();

    int got_i = -12345, want_i = -12345;
    int got_rc = scan_int(w, &got_i);
    int want_rc = std::sscanf(w, "%d", &want_i) == 1;
    if (got_rc != want_rc || got_i != want_i) {
        std::fprintf(stderr, "scan_int('%s'): %d %d, sscanf: %d %d\n", w, got_rc, got_i, want_rc, want_i);
        std::abort();
    }

    double got_d = -1.25, want_d = -1.25;
    got_rc = scan_double(w, &got_d);
    want_rc = std::sscanf(w, "%lf", &want_d) == 1;
    if (got_rc != want_rc || std::memcmp(&got_d, &want_d, sizeof got_d) != 0) {
        std::fprintf(stderr, "scan_double('%s'): %d %a, sscanf: %d %a\n", w, got_rc, got_d, want_rc, want_d);
        std::abort();
    }
    return 0;
}
