#ifndef TALLY_STREAM_BLOCKS_H
#define TALLY_STREAM_BLOCKS_H

#include <cstddef>
#include <memory>
#include <vector>

#include "io/dataline.h"
#include "stream/onepass.h"

// The second input of a two-input tool is read ahead in line-aligned blocks, each counted on any
// thread at marks some KiB apart, so that the pairing finds a piece's part by the counts and
// reads only the few lines before its cut.

struct Mark {
    size_t end;         // just past a line break (or the block's end)
    int numbered, data; // the reader's counts from the block's start
};

struct Block {
    Bytes bytes;
    std::vector<Mark> marks; // the last is the block's end
    bool clean = false;      // in its bytes, once counted
    bool counting = false, counted = false;
};

// A run of a block's bytes that is part of a piece.
struct Span {
    std::shared_ptr<const Block> block;
    size_t from, to;
};

// Counts a block that was cut clean (b->clean) with its marks, for pieces of about piece_bytes
// whose lines are numbered as `counting` says; a block whose bytes are not clean is left with
// clean false.
void count_block(Block *b, size_t piece_bytes, LineCount counting);

#endif
