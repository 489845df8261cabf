#ifndef TALLY_NUMIO_H
#define TALLY_NUMIO_H

#include <cstdio>

// Longest text put_* can write: "%f" of -DBL_MAX is 316 characters.
constexpr int kNumTextSize = 352;

// Converts word exactly as sscanf(word, "%d", value) does. Returns 1 on success; on failure
// returns 0 and leaves *value as it was.
int scan_int(const char *word, int *value);

// Converts word exactly as sscanf(word, "%lf", value) does (signs, partial words, inf, nan,
// hex floats). Returns 1 on success; on failure returns 0 and leaves *value as it was.
int scan_double(const char *word, double *value);

// scan_double for a word that must be a number as a whole: 1 when sscanf "%lf" converts it and
// strtod reads it to its end, else 0 with *value as it was.
int scan_double_word(const char *word, double *value);

// Converts word exactly as sscanf(word, "%f", value) does, straight to single precision.
// Returns 1 on success; on failure returns 0 and leaves *value as it was.
int scan_float(const char *word, float *value);

// The significant digits of every value put_e, put_f and put_g write (and e_text, g_text and
// out_printf with them): 0, the default, keeps "%e", "%f" and "%g" as they are; N from 1 to 17
// makes them "%.(N-1)e", "%.(N-1)e" and "%.Ng". Set once, before any value is written (and
// before any thread starts).
void set_number_digits(int digits);
int number_digits();

// Write the text printf gives for "%d", "%e", "%f" or "%g" at p (at least kNumTextSize bytes
// free); return the end of the text. No terminator is written.
char *put_d(char *p, int v);
char *put_e(char *p, double v);
char *put_f(char *p, double v);
char *put_g(char *p, double v);

// The "%e" text of v, where word is the text v was read from (scan_double), or null: the word
// itself when it is already that text (a value of seven significant digits with a two-digit
// exponent, as the tools write it, reads back to the same digits; with number_digits() N, the
// word of N digits, for N up to 15), else v's text put in buf (at
// least kNumTextSize + 1 bytes) with a terminator. Copying such a word saves formatting it again.
const char *e_text(double v, const char *word, char *buf);

// The same for "%g": word itself when it is already v's "%g" text (at most six significant
// digits, laid out as "%g" lays them out), else v's text put in buf.
const char *g_text(double v, const char *word, char *buf);

// fprintf with the same bytes, fast for plain %d %i %e %f %g %s %c and %% conversions; a format
// with any other conversion (or a flag, width, precision or length) goes to vfprintf. Returns
// what fprintf would: the number of bytes, or -1 when a write failed. Like the *_unlocked stdio
// calls it takes no stream lock: the tools are single-threaded.
int out_printf(FILE *fp, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
