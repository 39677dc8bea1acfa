#include "util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void emuStop(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    // fflush(NULL) reaches every output stream, so the SD image's stream
    // buffer lands in the file before the process dies.
    fflush(nullptr);
    abort();
}
