#include <dirent.h>
#if !defined(TALLY_NO_THREADS)
#include <sched.h>
#endif

#include <algorithm>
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

#if !defined(TALLY_NO_THREADS)
// The threads this process runs now, the caller's among them.
int running_threads()
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (struct dirent *e = d ? readdir(d) : nullptr)
        n += e->d_name[0] != '.';
    if (d)
        closedir(d);
    return n;
}

// OMP_NUM_THREADS beyond the machine is held at the processors this process may run on; the rest
// of the first number's rules stay. Each case runs in a fresh process, as the count is read once.
TEST(ThreadsDeathTest, EnvironmentIsHeldAtTheProcessors)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int processors = CPU_COUNT(&set);
    struct Row {
        const char *value;
        int expected;
    };
    const std::vector<Row> rows = {
        {"1000", processors}, {"1", 1}, {"0", processors}, {"-4", processors}, {"many", processors}, {"1000,2", processors},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EXIT(
            {
                setenv("OMP_NUM_THREADS", row.value, 1);
                int count = thread_count();
                // The threads the pool runs for a job as wide as asked, the caller's among them.
                // A first job of two starts one worker, and a sanitizer's thread if it has one.
                parallel_for(2, 2, [](int) {});
                int before = running_threads();
                parallel_for(4 * count, count, [](int) {});
                int used = running_threads() - before + 2;
                std::exit(count == row.expected && used <= std::max(processors, 2) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
#endif

}  // namespace
