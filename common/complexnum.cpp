#include "complexnum.h"

#include <cfloat>
#include <cmath>

double magnitude(double re, double im)
{
    double sum = re * re + im * im;
    // In range the plain formula is kept bit for bit; outside it hypot scales.
    if (std::isnan(sum) || (sum >= DBL_MIN && sum <= DBL_MAX))
        return std::sqrt(sum);
    // A sum of 0 also comes here, since 3e-200 and 4e-200 square to 0 yet have magnitude 5e-200.
    return std::hypot(re, im);
}
