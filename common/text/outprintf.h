#ifndef TALLY_TEXT_OUTPRINTF_H
#define TALLY_TEXT_OUTPRINTF_H

#include "numio.h"
#include "text/bytesink.h"

// out_printf into any sink: the same bytes and return value as into a stream. In memory, a
// format it does not format itself is printed with vsnprintf.
int out_printf(ByteSink *sink, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
