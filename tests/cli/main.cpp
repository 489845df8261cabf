#include <cstdio>

#include <gtest/gtest.h>

// Ends the run with the plain "N passed, N failed" line.
class Tally : public testing::EmptyTestEventListener {
    int passed_ = 0, failed_ = 0;
    void OnTestEnd(const testing::TestInfo &info) override { (info.result()->Passed() ? passed_ : failed_)++; }
    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        std::printf("%d passed, %d failed\n", passed_, failed_);
    }
};

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new Tally);
    return RUN_ALL_TESTS();
}
