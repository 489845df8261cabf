#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "base/threads.h"

namespace {

// Every task runs exactly once, whatever the number of threads asked for.
TEST(Threads, EveryTaskRunsOnce)
{
    for (int threads : {1, 2, 3, 7, 16, 300})
        for (int tasks : {0, 1, 2, 5, 64, 1000}) {
            std::vector<int> runs(static_cast<size_t>(tasks), 0);
            parallel_for(tasks, threads, [&](int t) { runs[static_cast<size_t>(t)]++; });
            for (int t = 0; t < tasks; t++)
                ASSERT_EQ(runs[static_cast<size_t>(t)], 1) << threads << " threads, task " << t;
        }
}

// A call from inside a task runs its own tasks on that thread, one after the other.
TEST(Threads, NestedCallsRunInline)
{
    std::vector<int> sums(8, 0);
    parallel_for(8, 4, [&](int t) {
        int sum = 0;
        parallel_for(10, 4, [&](int u) { sum += u; });
        sums[static_cast<size_t>(t)] = sum;
    });
    for (int s : sums)
        EXPECT_EQ(s, 45);
}

TEST(Threads, CountIsSetByTheCallerOrTheEnvironment)
{
    EXPECT_GE(thread_count(), 1);
    set_thread_count(3);
#if defined(TALLY_NO_THREADS)
    EXPECT_EQ(thread_count(), 1);
#else
    EXPECT_EQ(thread_count(), 3);
#endif
    set_thread_count(0);
    EXPECT_GE(thread_count(), 1);
}

}  // namespace
