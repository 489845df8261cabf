#include "base/threads.h"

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
    long processors = 1;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        processors = CPU_COUNT(&set);
    else if (sysconf(_SC_NPROCESSORS_ONLN) > 0)
        processors = sysconf(_SC_NPROCESSORS_ONLN);
    if (processors > kMaxThreads)
        processors = kMaxThreads;
    // More threads than processors only take turns on them, and every step waits for the last.
    if (const char *s = std::getenv("OMP_NUM_THREADS")) {
        char *end = nullptr;
        long v = std::strtol(s, &end, 10);
        if (end != s && v > 0)
            return static_cast<int>(v < processors ? v : processors);
    }
    return static_cast<int>(processors);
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
//
// A job's tasks are claimed one by one, so a worker that the system has not run yet (a busy
// machine) holds nobody up: the threads that do run take its tasks. Thread i claims task i
// first, so that a job split into as many tasks as threads gives each thread the same share
// every time while all of them run (its data stays in its cache). The gate counts the workers
// inside the current job; once the caller has claimed what is left, it shuts the gate and waits
// only for the workers inside.
constexpr int kClaimed = 256;  // tasks beyond these are taken in turn from a counter
constexpr uint64_t kShut = uint64_t{1} << 31;

struct Pool {
    std::mutex lock;
    std::condition_variable wake, finished;
    int started = 0;
    std::atomic<uint64_t> job_word{0};
    std::atomic<uint64_t> gate{0};  // job number << 32 | kShut | workers inside
    std::atomic<bool> taken[kClaimed];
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

bool claim(Pool &p, int t)
{
    return !p.taken[t].load(std::memory_order_relaxed) && !p.taken[t].exchange(true, std::memory_order_relaxed);
}

void run_tasks(Pool &p, int id)
{
    int claimed = p.tasks < kClaimed ? p.tasks : kClaimed;
    if (id < claimed && claim(p, id))
        p.work(p.ctx, id);
    for (int t = 0; t < claimed; t++)
        if (claim(p, t))
            p.work(p.ctx, t);
    for (int t; (t = claimed + p.next_task.fetch_add(1, std::memory_order_relaxed)) < p.tasks;)
        p.work(p.ctx, t);
}

// Enters job `number` unless its gate is shut already.
bool enter(Pool &p, uint64_t number)
{
    uint64_t g = p.gate.load(std::memory_order_acquire);
    while (g >> 32 == number && !(g & kShut))
        if (p.gate.compare_exchange_weak(g, g + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    return false;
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
        if (id >= static_cast<int>(word & 0xffff) || !enter(p, word >> 16))
            continue;
        run_tasks(p, id);
        if (p.gate.fetch_sub(1, std::memory_order_acq_rel) == ((word >> 16) << 32 | kShut | 1)) {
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
    uint64_t number;
    {
        std::lock_guard<std::mutex> hold(p.lock);
        while (p.started < threads - 1) {
            std::thread(worker, ++p.started).detach();
        }
        p.tasks = tasks;
        p.work = work;
        p.ctx = ctx;
        for (int t = 0; t < tasks && t < kClaimed; t++)
            p.taken[t].store(false, std::memory_order_relaxed);
        p.next_task.store(0, std::memory_order_relaxed);
        number = ((p.job_word.load(std::memory_order_relaxed) >> 16) + 1) & 0xffffffff;
        p.gate.store(number << 32, std::memory_order_release);
        p.job_word.store(number << 16 | static_cast<uint64_t>(threads), std::memory_order_release);
    }
    p.wake.notify_all();
    inside_task = true;
    run_tasks(p, 0);
    inside_task = false;
    // Every task is claimed: no worker may enter any more; wait for those inside.
    uint64_t inside = p.gate.fetch_or(kShut, std::memory_order_acq_rel) & (kShut - 1);
    for (int i = 0; inside != 0 && i < kSpins; i++) {
        cpu_relax();
        inside = p.gate.load(std::memory_order_acquire) & (kShut - 1);
    }
    if (inside != 0) {
        std::unique_lock<std::mutex> hold(p.lock);
        p.finished.wait(hold, [&] { return (p.gate.load(std::memory_order_acquire) & (kShut - 1)) == 0; });
    }
}

#endif
