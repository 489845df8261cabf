#ifndef TALLY_STREAM_ONEPASS_H
#define TALLY_STREAM_ONEPASS_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

struct LineStream;

// The one pass of a streaming tool's loop, over bytes already held and then the rest of each
// input: where the ring starts and where it hands over.

// Bytes read in: a resize leaves them as they are, for the read to fill (no zeroing first).
template <class T> struct Uninitialised : std::allocator<T> {
    template <class U> struct rebind {
        typedef Uninitialised<U> other;
    };
    template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <class U, class... A> void construct(U *p, A &&...a)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(a)...);
    }
};
typedef std::vector<char, Uninitialised<char>> Bytes;

// The one pass over each input's held bytes (none when held is null), then the rest of it, from
// line numbers `number` on. Returns the first input's last line number.
int one_pass(LineStream *s, std::vector<Bytes> *held, const int *number);

#endif
