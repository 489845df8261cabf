#ifndef TALLY_PROGRESS_H
#define TALLY_PROGRESS_H

#include <cstdio>

// The meter of a long job: one line on standard error, rewritten in place, that says what the
// tool is doing, how far it is, the share done and the time left. It shows only where a person
// is looking (standard error a terminal; TALLY_PROGRESS=1 always, TALLY_PROGRESS=0 never), only
// once the job looks like taking more than about a second, at most about ten times a second, and
// it is erased before any message and at the end. It never writes anywhere else.
// TALLY_PROGRESS_DELAY sets the time a job must look like taking, in seconds (1), for tests.
//
// One job is metered at a time. The thread that starts it is the only one that draws; any thread
// may add to it. The clock is read only every so many units, so a call per block of work costs a
// comparison.

enum ProgressUnit { PROGRESS_STEPS, PROGRESS_ENTRIES, PROGRESS_BYTES };

// Meters a job of `count` units of which `done` are done; `doing` says what it is ("inverting").
// With `work` > 0 the share done is the work given to progress_at of that much, else the units.
// Replaces a job being metered. Does nothing where the meter may not show.
void progress_start(const char *doing, ProgressUnit unit, long long count, long long done = 0,
                    double work = 0);

// progress_start for reading fp from where it stands to its end, in bytes: only when it is a
// regular file, whose size is known.
void progress_start_reading(FILE *fp);

// Whether a job is being metered.
bool progress_on();

// The job has `done` units done, and `work_done` of its work (when it was started with work).
void progress_at(long long done, double work_done = 0);

// `units` more are done (any thread).
void progress_add(long long units);

// Where other threads add, the starting thread calls this now and then to draw what they did.
void progress_look();

// The job is over: the meter stops and its line is erased.
void progress_end();

// Erases the line if it shows (any thread); it comes back at the next look. The message switch
// calls this before it prints anything.
void progress_erase();

// The line for a job `fraction` done of which `done` of `count` units are done and `left` seconds
// remain (left < 0: not known yet), at most `width` characters, into line.
void progress_line(char *line, int width, const char *name, const char *doing, ProgressUnit unit,
                   long long done, long long count, double fraction, double left);

#endif
