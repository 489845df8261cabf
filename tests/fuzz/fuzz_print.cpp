// put_d, put_e, put_f, put_g and out_printf against snprintf and fprintf on any bit patterns.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "numio.h"

namespace {

void same_text(const char *what, const char *fmt, const std::string &got, const std::string &want)
{
    if (got != want) {
        std::fprintf(stderr, "%s for \"%s\": got '%s', want '%s'\n", what, fmt, got.c_str(), want.c_str());
        std::abort();
    }
}

template <typename T> std::string printed(const char *fmt, T v)
{
    char buf[kNumTextSize + 1];
    int n = std::snprintf(buf, sizeof buf, fmt, v);
    return std::string(buf, n);
}

// What a stream receives from print(fp).
template <typename Print> std::string streamed(Print print)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    if (!fp)
        std::abort();
    print(fp);
    std::fclose(fp);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // 8 bytes of a double, then 4 of an int; short inputs are padded with zero bytes.
    uint8_t bytes[12] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    double d;
    int i;
    std::memcpy(&d, bytes, sizeof d);
    std::memcpy(&i, bytes + 8, sizeof i);

    // Exactly the promised room, so that a write past it is seen.
    char buf[kNumTextSize];
    same_text("put_d", "%d", std::string(buf, put_d(buf, i)), printed("%d", i));
    same_text("put_e", "%e", std::string(buf, put_e(buf, d)), printed("%e", d));
    same_text("put_f", "%f", std::string(buf, put_f(buf, d)), printed("%f", d));
    same_text("put_g", "%g", std::string(buf, put_g(buf, d)), printed("%g", d));

    // The data-line forms the tools write.
#define SAME_LINE(...)                                                                                       \
    same_text("out_printf", #__VA_ARGS__, streamed([&](FILE *fp) { out_printf(fp, __VA_ARGS__); }),            \
              streamed([&](FILE *fp) { std::fprintf(fp, __VA_ARGS__); }))
    SAME_LINE("%d\t%e\n", i, d);
    SAME_LINE("%d %d\t%e\n", i, i / 3, d);
    SAME_LINE("%e\t%e\n", d, -d);
    SAME_LINE("%e\t0.0\n", d);
    SAME_LINE("%g %f %% %s %c\n", d, d, "x", 'y');
    return 0;
}
