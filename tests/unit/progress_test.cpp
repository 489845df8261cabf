#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "base/progress.h"

namespace {

// The line says what, how far, the share and the time left, in the unit of the job, and fits
// the width it is given.
TEST(Progress, LineSaysHowFarAndHowLong)
{
    struct Case {
        ProgressUnit unit;
        long long done, count;
        double fraction, left;
        int width;
        const char *name, *want;
    } cases[] = {
        {PROGRESS_STEPS, 12, 3000, 0.42, 12.4, 79, "gridrecip", "gridrecip: inverting, step 12 of 3000, 42%, about 12 s left"},
        {PROGRESS_ENTRIES, 4096, 90000, 0.0455, 0.2, 79, "gridrecip", "gridrecip: inverting, 4096 of 90000 entries, 4%, about 0 s left"},
        {PROGRESS_BYTES, 1234567890, 10000000000, 0.123, 125, 79, "modulus", "modulus: inverting, 1.2 GB of 10.0 GB, 12%, about 2 min 05 s left"},
        {PROGRESS_BYTES, 512, 900, 0.575, 7300, 79, "modulus", "modulus: inverting, 512 B of 900 B, 57%, about 2 h 01 min left"},
        {PROGRESS_BYTES, 1000, 2000, 0.5, -1, 79, nullptr, "inverting, 1.0 kB of 2.0 kB, 50%, time left not known yet"},
        {PROGRESS_STEPS, 3, 4, 1.2, 0, 79, "x", "x: inverting, step 3 of 4, 100%, about 0 s left"},
        // A narrow terminal cuts the line rather than let it wrap.
        {PROGRESS_STEPS, 12, 3000, 0.42, 12, 20, "gridrecip", "gridrecip: inverting"},
        {PROGRESS_STEPS, 12, 3000, 0.42, 12, 0, "gridrecip", ""},
    };
    for (const Case &c : cases) {
        char line[256];
        std::memset(line, 'Z', sizeof line);
        progress_line(line, c.width, c.name, "inverting", c.unit, c.done, c.count, c.fraction, c.left);
        EXPECT_STREQ(line, c.want);
        EXPECT_LE(static_cast<int>(std::strlen(line)), c.width);
    }
}

}  // namespace
