#ifndef TALLY_BASE_THREADCOUNT_H
#define TALLY_BASE_THREADCOUNT_H

// The library's thread count, which a program that links it may set: fft.h includes this file
// alone of base/'s threads, so it is installed beside the public headers.

// How many threads the library's parallel parts may use: the number set with set_thread_count,
// else OMP_NUM_THREADS when it starts with a positive number (held at the processors), else the
// processors this process may run on (so taskset and container limits count). At least 1; 1 in a
// build without threads.
int thread_count();

// Keeps the library to n threads from now on (a program that runs threads of its own passes 1);
// 0 goes back to the environment's choice.
void set_thread_count(int n);

#endif
