/*
 * Runs the linked GoogleTest tests with a listener that counts finished tests by result and prints
 * the totals once the program ends.
 */
#include <cstdio>

#include <gtest/gtest.h>

// Ends the run with the plain "N passed, N failed, N skipped" line.
class Tally : public testing::EmptyTestEventListener {
    int passed_ = 0, failed_ = 0, skipped_ = 0;
    void OnTestEnd(const testing::TestInfo &info) override
    {
        const testing::TestResult *r = info.result();
        (r->Skipped() ? skipped_ : r->Passed() ? passed_ : failed_)++;
    }
    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        std::printf("%d passed, %d failed, %d skipped\n", passed_, failed_, skipped_);
    }
};

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of an appended listener and deletes it, hence the bare new.
    testing::UnitTest::GetInstance()->listeners().Append(new Tally);
    return RUN_ALL_TESTS();
}
