#include "threads.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if !defined(TALLY_NO_THREADS)
#include <sched.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace {

constexpr int kMaxThreads = 256;
std::atomic<int> chosen_count{0};

}  // namespace

void set_thread_count(int n)
{
    chosen_count.store(n < 0 ? 0 : n > kMaxThreads ? kMaxThreads : n);
}

#if defined(TALLY_NO_THREADS)

int thread_count() { return 1; }

void parallel_for(int tasks, int, void (*work)(void *, int), void *ctx)
{
    for (int t = 0; t < tasks; t++)
        work(ctx, t);
}

#else

namespace {

int environment_count()
{
    // OMP_NUM_THREADS may hold a list for nested levels ("4,2"): its first number counts.
    if (const char *s = std::getenv("OMP_NUM_THREADS")) {
        char *end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end != s && v > 0)
            return v > kMaxThreads ? kMaxThreads : static_cast<int>(v);
    }
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set) > kMaxThreads ? kMaxThreads : CPU_COUNT(&set);
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online > kMaxThreads ? kMaxThreads : online) : 1;
}

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Workers wait a little by spinning before they sleep: the eliminations hand out work thousands
// of times a second, and waking a sleeping thread costs more than a short step.
constexpr int kSpins = 20000;

// The workers, started as they are first needed and never stopped: the process ends them. The
// job word holds the job's number (above the low 16 bits) and how many threads take part, so a
// worker reads the two together and can never join a job it was not counted in.
struct Pool {
    std::mutex lock;
    std::condition_variable wake, finished;
    int started = 0;
    std::atomic<uint64_t> job_word{0};
    std::atomic<int> running{0};  // workers of the current job not yet done
    std::atomic<int> next_task{0};
    int tasks = 0;
    void (*work)(void *, int) = nullptr;
    void *ctx = nullptr;
};

Pool &pool()
{
    static Pool *p = new Pool;  // never destroyed: workers may still wait on it at exit
    return *p;
}

std::mutex caller_lock;
thread_local bool inside_task = false;

// Thread i first runs task i, so that a job split into as many tasks as threads gives each
// thread the same share every time (its data stays in its cache); the tasks beyond go to
// whichever thread is free.
void run_tasks(Pool &p, int id, int threads)
{
    if (id < p.tasks)
        p.work(p.ctx, id);
    for (int t; (t = threads + p.next_task.fetch_add(1, std::memory_order_relaxed)) < p.tasks;)
        p.work(p.ctx, t);
}

void worker(int id)
{
    Pool &p = pool();
    inside_task = true;
    uint64_t seen = 0;
    for (;;) {
        uint64_t word = p.job_word.load(std::memory_order_acquire);
        for (int i = 0; word == seen && i < kSpins; i++) {
            cpu_relax();
            word = p.job_word.load(std::memory_order_acquire);
        }
        if (word == seen) {
            std::unique_lock<std::mutex> hold(p.lock);
            p.wake.wait(hold, [&] { return (word = p.job_word.load(std::memory_order_acquire)) != seen; });
        }
        seen = word;
        // Thread 0 is the caller; workers are threads 1 and up.
        int threads = static_cast<int>(word & 0xffff);
        if (id >= threads)
            continue;
        run_tasks(p, id, threads);
        if (p.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> hold(p.lock);
            p.finished.notify_one();
        }
    }
}

}  // namespace

int thread_count()
{
    int chosen = chosen_count.load();
    if (chosen > 0)
        return chosen;
    static const int from_environment = environment_count();
    return from_environment;
}

void parallel_for(int tasks, int threads, void (*work)(void *, int), void *ctx)
{
    if (threads > tasks)
        threads = tasks;
    if (threads > kMaxThreads)
        threads = kMaxThreads;
    std::unique_lock<std::mutex> caller(caller_lock, std::defer_lock);
    if (threads <= 1 || inside_task || !caller.try_lock()) {
        for (int t = 0; t < tasks; t++)
            work(ctx, t);
        return;
    }
    Pool &p = pool();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        while (p.started < threads - 1) {
            std::thread(worker, ++p.started).detach();
        }
        p.tasks = tasks;
        p.work = work;
        p.ctx = ctx;
        p.next_task.store(0, std::memory_order_relaxed);
        p.running.store(threads - 1, std::memory_order_relaxed);
        uint64_t number = (p.job_word.load(std::memory_order_relaxed) >> 16) + 1;
        p.job_word.store(number << 16 | static_cast<uint64_t>(threads), std::memory_order_release);
    }
    p.wake.notify_all();
    inside_task = true;
    run_tasks(p, 0, threads);
    inside_task = false;
    for (int i = 0; p.running.load(std::memory_order_acquire) != 0 && i < kSpins; i++)
        cpu_relax();
    if (p.running.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> hold(p.lock);
        p.finished.wait(hold, [&] { return p.running.load(std::memory_order_acquire) == 0; });
    }
}

#endif
