#ifndef TALLY_TESTS_FORMS_H
#define TALLY_TESTS_FORMS_H

#include <vector>

#include "kernels/vectorform.h"

// Every vector form this build and this processor can run, for tests that run each of them.
inline std::vector<VectorForm> supported_forms()
{
    std::vector<VectorForm> forms;
    for (VectorForm f : {VECTOR_BASELINE, VECTOR_AVX2})
        if (vector_form_supported(f))
            forms.push_back(f);
    return forms;
}

#endif
