#include "numio.h"

#include <cstdarg>
#include <cstring>

int scan_int(const char *word, int *value) { return std::sscanf(word, "%d", value) == 1; }

int scan_double(const char *word, double *value) { return std::sscanf(word, "%lf", value) == 1; }

int scan_float(const char *word, float *value) { return std::sscanf(word, "%f", value) == 1; }

char *put_d(char *p, int v) { return p + std::snprintf(p, kNumTextSize, "%d", v); }
char *put_e(char *p, double v) { return p + std::snprintf(p, kNumTextSize, "%e", v); }
char *put_f(char *p, double v) { return p + std::snprintf(p, kNumTextSize, "%f", v); }
char *put_g(char *p, double v) { return p + std::snprintf(p, kNumTextSize, "%g", v); }

int out_printf(FILE *fp, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = std::vfprintf(fp, fmt, ap);
    va_end(ap);
    return n;
}
