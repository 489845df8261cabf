#include "kernels/vectorform.h"

#include <atomic>

namespace {

VectorForm widest_form()
{
#ifdef TALLY_VECTOR_CODE
    __builtin_cpu_init();  // this may run among the static initialisers
    if (__builtin_cpu_supports("avx2"))
        return VECTOR_AVX2;
#endif
    return VECTOR_BASELINE;
}

std::atomic<int> form_in_use{widest_form()};

}  // namespace

VectorForm vector_form() { return static_cast<VectorForm>(form_in_use.load(std::memory_order_relaxed)); }

bool vector_form_supported(VectorForm f)
{
    return f == VECTOR_BASELINE || (f == VECTOR_AVX2 && widest_form() == VECTOR_AVX2);
}

bool set_vector_form(VectorForm f)
{
    if (!vector_form_supported(f))
        return false;
    form_in_use.store(f, std::memory_order_relaxed);
    return true;
}
