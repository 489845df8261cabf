// The term sum adds them in their order as sum plus term, however they were written:
// where the sum and a term are both not numbers, the sum's NaN stays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stream/termsum.h"

namespace {

bool same_bits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The sum of the terms, then of enough zeros that the sink adds up on the way, written `chunk`
// bytes at a time.
ComplexNum sum_of(std::vector<ComplexNum> terms, size_t chunk)
{
    terms.resize(terms.size() + 5000, ComplexNum{0, 0});
    ComplexNum sum = {0, 0};
    ByteSink sink = open_term_sum(&sum);
    std::string bytes(reinterpret_cast<const char *>(terms.data()), terms.size() * sizeof(ComplexNum));
    for (size_t at = 0; at < bytes.size(); at += chunk)
        sink_write(&sink, bytes.data() + at, std::min(chunk, bytes.size() - at));
    close_term_sum(&sink);
    return sum;
}

TEST(TermSum, TheSumsNotANumberStaysWhereBothAreNot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::vector<ComplexNum> terms;
        ComplexNum want;
    };
    const Case cases[] = {
        {"nan, then -nan", {{1, 2}, {nan, -nan}, {-nan, nan}, {3, 4}}, {nan, -nan}},
        {"-nan, then nan", {{-nan, nan}, {nan, -nan}, {1, 1}}, {-nan, nan}},
        {"a term's NaN into a number", {{1, 2}, {-nan, 5}}, {-nan, 7}},
        {"plain numbers", {{0.5, -0.0}, {0.25, -0.0}}, {0.75, 0}},
    };
    for (const Case &c : cases)
        // Whole terms, and terms cut between writes at every place.
        for (size_t chunk : {size_t{16}, size_t{64}, size_t{1}, size_t{5}, size_t{7}, size_t{24}}) {
            SCOPED_TRACE(std::string(c.name) + ", writes of " + std::to_string(chunk) + " bytes");
            ComplexNum sum = sum_of(c.terms, chunk);
            EXPECT_TRUE(same_bits(sum.re, c.want.re)) << sum.re;
            EXPECT_TRUE(same_bits(sum.im, c.want.im)) << sum.im;
        }
}

}  // namespace
