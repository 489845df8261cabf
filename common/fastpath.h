#ifndef TALLY_FASTPATH_H
#define TALLY_FASTPATH_H

// The one home of the fast paths: every use of the C library's stream internals and every vector
// type or intrinsic of the library lies behind the small interface of this header. Built with
// TALLY_PORTABLE, each piece compiles to its portable form only (getc/fwrite and plain loops),
// which gives the same bytes and the same bits.

// The vector forms of the arithmetic kernels. Each computes, lane by lane, exactly the IEEE
// operations of the baseline in their order (no fused multiply-add), so every form gives the
// same bits; a wider form only does more lanes at once.
enum VectorForm {
    VECTOR_BASELINE,  // the width every processor of the build has (plain loops when portable)
    VECTOR_AVX2,      // four doubles, where the processor has AVX2
};

// The form the kernels use: the widest the processor has, chosen once as the program starts,
// unless set_vector_form chose another.
VectorForm vector_form();

// Whether this build and this processor can run form f.
bool vector_form_supported(VectorForm f);

// Makes the kernels use form f from now on, when it is supported (tests and benchmarks run
// every form this way). Returns whether it was.
bool set_vector_form(VectorForm f);

// ---- stream buffers -------------------------------------------------------------------------

// ---- matrix rows ----------------------------------------------------------------------------

// ---- transforms -----------------------------------------------------------------------------

#endif
