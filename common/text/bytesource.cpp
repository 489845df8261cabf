#include "text/bytesource.h"

#include <cstring>
#include <utility>

FILE *stream_with_head = nullptr;

namespace
{

// The spill is read back in parts of this size.
constexpr size_t kSpillPart = 1 << 16;

struct Head {
    FILE *spill = nullptr;  // read first, through buffer
    std::vector<char> buffer;
    std::vector<std::vector<char>> parts;
    size_t part = 0, at = 0; // where the reading stands in them
};

Head head;

// The next bytes of the spill into to, at most size; 0 once it is read through (and closed).
size_t read_spill(char *to, size_t size)
{
    if (!head.spill)
        return 0;
    size_t n = std::fread(to, 1, size, head.spill);
    if (n == 0) {
        std::fclose(head.spill);
        head.spill = nullptr;
    }
    return n;
}

bool next_head_part(ByteSource *s)
{
    if (head.spill) {
        head.buffer.resize(kSpillPart);
        size_t n = read_spill(head.buffer.data(), head.buffer.size());
        if (n > 0) {
            s->begin = head.buffer.data();
            s->end = s->begin + n;
            return true;
        }
    }
    if (head.part == head.parts.size()) {
        stream_with_head = nullptr;
        return false;
    }
    const std::vector<char> &p = head.parts[head.part++];
    s->begin = p.data() + head.at;
    s->end = p.data() + p.size();
    head.at = 0;
    return true;
}

} // namespace

void put_before_stream(FILE *fp, std::vector<std::vector<char>> parts, FILE *spill)
{
    if (head.spill)
        std::fclose(head.spill);
    head.spill = spill;
    head.parts = std::move(parts);
    head.part = head.at = 0;
    stream_with_head = fp;
}

ByteSource head_then_stream(FILE *fp)
{
    ByteSource s = {nullptr, nullptr, next_head_part, &head, fp, false, false, EOF};
    return s;
}

size_t read_stream(void *to, size_t size, FILE *fp)
{
    char *at = static_cast<char *>(to);
    while (fp == stream_with_head && size > 0 && head.spill) {
        size_t n = read_spill(at, size);
        at += n;
        size -= n;
    }
    while (fp == stream_with_head && size > 0 && head.part < head.parts.size()) {
        const std::vector<char> &p = head.parts[head.part];
        size_t n = p.size() - head.at < size ? p.size() - head.at : size;
        std::memcpy(at, p.data() + head.at, n);
        at += n;
        size -= n;
        head.at += n;
        if (head.at == p.size()) {
            head.part++;
            head.at = 0;
        }
    }
    size_t taken = static_cast<size_t>(at - static_cast<char *>(to));
    return taken + (size > 0 ? stream_read(at, size, fp) : 0);
}
