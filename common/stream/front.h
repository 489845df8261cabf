#ifndef TALLY_STREAM_FRONT_H
#define TALLY_STREAM_FRONT_H

#include <cstdio>
#include <type_traits>

#include "io/dataline.h"
#include "stream/ring.h"
#include "text/bytesink.h"

// The typed front of the ring: a streaming tool names its input kind, and its loop takes its
// carry and its options as the types they are.
//
//   static bool convert(LineReader *r, DataOut *out, ComplexNum *part, const Frame *f);
//   ...
//   stream_lines<convert>(one_input(in->fp, COUNT_DATA_LINES), out, &f, &part);

// What a streaming tool reads: make it with one_input, two_inputs or word_list.
struct StreamInputs {
    FILE *in[2];        // just past their headers
    int count;          // 1 or 2
    LineCount counting; // how their lines are numbered
    bool words;         // a plain list, cut at white space
};

// One data file, its lines numbered as `counting` says.
inline StreamInputs one_input(FILE *in, LineCount counting)
{
    return StreamInputs{{in, nullptr}, 1, counting, false};
}

// Two data files read line by line together.
inline StreamInputs two_inputs(FILE *first, FILE *second, LineCount counting)
{
    return StreamInputs{{first, second}, 2, counting, false};
}

// A plain list of words: r[0].number counts its words, and the loop reads them from r[0]'s bytes
// (word_reader_on).
inline StreamInputs word_list(FILE *list)
{
    return StreamInputs{{list, nullptr}, 1, COUNT_DATA_LINES, true};
}

// The carry or the options of a loop that has none (pass nullptr).
struct NoCarry {};
struct NoOptions {};

// The carry and the options of a loop, read off its type.
template <class Carry, class Options> struct LoopParts {
    typedef Carry carry;
    typedef Options options;
};
template <class Carry, class Options>
LoopParts<Carry, Options> loop_parts(bool (*)(LineReader *, DataOut *, Carry *, const Options *));

// The ring holds the carry as plain bytes; this gives Loop back its types.
template <auto Loop, class Parts>
bool untyped_loop(LineReader *r, DataOut *out, void *carry, const void *options)
{
    return Loop(r, out, static_cast<typename Parts::carry *>(carry),
                static_cast<const typename Parts::options *>(options));
}

// Runs Loop over the whole of `inputs` (run_line_stream says how, and what it keeps exactly as
// one pass would): the loop writes to out, reads options (never written) and carries its
// values from line to line in *carry, which holds the last piece's at the end. Returns the
// first input's last line number (a word list's words).
template <auto Loop>
int stream_lines(StreamInputs inputs, DataOut *out,
                 const typename decltype(loop_parts(Loop))::options *options,
                 typename decltype(loop_parts(Loop))::carry *carry)
{
    typedef decltype(loop_parts(Loop)) Parts;
    typedef typename Parts::carry Carry;
    // The ring copies the carry into each piece and back as bytes.
    static_assert(std::is_trivially_copyable<Carry>::value, "a loop's carry must be plain bytes");
    LineStream s;
    s.in[0] = inputs.in[0];
    s.in[1] = inputs.in[1];
    s.inputs = inputs.count;
    s.out = out;
    s.counting = inputs.counting;
    s.words = inputs.words;
    s.loop = untyped_loop<Loop, Parts>;
    s.tool = options;
    s.carry = carry;
    s.carry_size = std::is_empty<Carry>::value ? 0 : sizeof(Carry);
    return run_line_stream(&s);
}

// The same, writing to the output file out.
template <auto Loop>
int stream_lines(StreamInputs inputs, TypedFile *out,
                 const typename decltype(loop_parts(Loop))::options *options,
                 typename decltype(loop_parts(Loop))::carry *carry)
{
    ByteSink sink = stream_sink(out->fp);
    DataOut o = data_out(out, &sink);
    return stream_lines<Loop>(inputs, &o, options, carry);
}

#endif
