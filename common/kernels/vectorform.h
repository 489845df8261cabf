#ifndef TALLY_KERNELS_VECTORFORM_H
#define TALLY_KERNELS_VECTORFORM_H

// The one choice of vector form. Every kernel with a wide form keeps it behind TALLY_VECTOR_CODE,
// the one guard of the library's vector code: built with TALLY_PORTABLE, or with another compiler
// or processor, each kernel compiles to its plain form only, which gives the same bytes and the
// same bits.
#if !defined(TALLY_PORTABLE) && defined(__GNUC__) && defined(__x86_64__)
#define TALLY_VECTOR_CODE 1
// Every x86-64 has SSE2: the byte scans use it without asking.
#include <emmintrin.h>
#endif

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

// Whether the kernels run their AVX2 forms: the one test every kernel makes before it takes one.
inline bool wide_form_in_use()
{
#ifdef TALLY_VECTOR_CODE
    return vector_form() == VECTOR_AVX2;
#else
    return false;
#endif
}

#endif
