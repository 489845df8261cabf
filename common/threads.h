#ifndef TALLY_THREADS_H
#define TALLY_THREADS_H

#include <type_traits>

// How many threads the library's parallel parts may use: the number set with set_thread_count,
// else OMP_NUM_THREADS when it starts with a positive number (held at the processors), else the
// processors this process may run on (so taskset and container limits count). At least 1; 1 in a
// build without threads.
int thread_count();

// Keeps the library to n threads from now on (a program that runs threads of its own passes 1);
// 0 goes back to the environment's choice.
void set_thread_count(int n);

// Runs work(ctx, t) once for every task t in 0 .. tasks-1 on up to `threads` threads, the
// caller's among them, and returns when all have run. Tasks may run in any order and at the same
// time, so each must touch data of its own. A call made from inside a task, or while another
// thread of the program is in a call, runs its tasks one after the other on the calling thread.
void parallel_for(int tasks, int threads, void (*work)(void *ctx, int task), void *ctx);

template <class Body> void parallel_for(int tasks, int threads, Body &&body)
{
    using Plain = std::remove_reference_t<Body>;
    parallel_for(
        tasks, threads, [](void *ctx, int task) { (*static_cast<Plain *>(ctx))(task); },
        const_cast<void *>(static_cast<const void *>(&body)));
}

#endif
