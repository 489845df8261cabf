#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "datafile.h"

namespace {

TEST(NextWord, SplitsOffTheFrontAndKeepsTheRest)
{
    char line[kLineSize] = "  12,  34", delims[kLineSize], word[kLineSize];
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, "  ");
    EXPECT_STREQ(word, "12");
    EXPECT_STREQ(line, ",  34");
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, ",  ");
    EXPECT_STREQ(word, "34");
    EXPECT_STREQ(line, "");
    Next_Word(line, delims, word, kDataDelims);
    EXPECT_STREQ(delims, "");
    EXPECT_STREQ(word, "");
}

}  // namespace
